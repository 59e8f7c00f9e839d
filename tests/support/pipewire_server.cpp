// PipeWireServer: dbus-daemon, pipewire, wireplumber and pipewire-pulse in the foreground, each
// started once the socket it needs exists. The sink is a "support.null-audio-sink" node made
// by a configuration fragment; wireplumber makes it the default and links every stream to it.
#include "pipewire_server.h"

#include "session_bus.h"

#include <filesystem>

PipeWireServer::PipeWireServer() {
    const std::string config = dir_.path("config"), bus = dir_.path("bus");
    std::filesystem::create_directories(config + "/pipewire/pipewire.conf.d");
    std::filesystem::create_directories(config + "/wireplumber/main.lua.d");
    std::filesystem::create_directories(config + "/wireplumber/bluetooth.lua.d");
    // One clock rate, the music's: no resampling on the way to the sink.
    writeText(config + "/pipewire/pipewire.conf.d/demo-test.conf",
              "context.properties = {\n"
              "    default.clock.rate = 44100\n"
              "    default.clock.allowed-rates = [ 44100 ]\n"
              "}\n"
              "context.objects = [\n"
              "    { factory = adapter\n"
              "      args = {\n"
              "        factory.name = support.null-audio-sink\n"
              "        node.name = " + sink_ + "\n"
              "        media.class = Audio/Sink\n"
              "        audio.format = S16LE\n"
              "        audio.rate = 44100\n"
              "        audio.channels = 2\n"
              "        audio.position = [ FL FR ]\n"
              "        object.linger = true\n"
              "        monitor.channel-volumes = true\n"
              "      }\n"
              "    }\n"
              "]\n");
    // The machine's devices stay out of it (wireplumber reads these after its own defaults).
    writeText(config + "/wireplumber/main.lua.d/60-demo-test.lua",
              "alsa_monitor.enabled = false\n"
              "v4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n");
    writeText(config + "/wireplumber/bluetooth.lua.d/60-demo-test.lua", "bluez_monitor.enabled = false\n");

    // wireplumber needs a session bus (it ends without one); the system bus stays out of reach.
    const std::map<std::string, std::string> env = dbusSessionEnvironment(bus);
    // pipewire-pulse's log at the info level names every stream that runs dry ("underrun").
    std::map<std::string, std::string> pulseEnv = env;
    pulseEnv["PIPEWIRE_DEBUG"] = "3";
    const bool started =
        startProcess(dbusSessionCommand(bus), env, "dbus.log") &&
        awaitPath(bus, 10) && startProcess({"pipewire"}, env, "pipewire.log") &&
        awaitPath(runtime_ + "/pipewire-0", 10) && startProcess({"wireplumber"}, env, "wireplumber.log") &&
        startProcess({"pipewire-pulse"}, pulseEnv, "pipewire-pulse.log");
    if (started) awaitSink(20);
}
