// PulseServer: "pulseaudio" as a per-user daemon (never --system) in the foreground, with every
// folder it would share (home, runtime, configuration, state, cookie, D-Bus) redirected into
// the scratch folder. Running it as root only earns a warning in its log.
#include "pulse_server.h"

PulseServer::PulseServer() {
    // The same format as the sink end to end: no resampling, remixing or volume scaling on the
    // way. Real-time threads, as a desktop's server gets them: on a machine loaded by several
    // builds a nice-level thread can wait 200 ms for the processor, far past the buffer. The
    // debug log names every underrun.
    writeText(dir_.path("daemon.conf"),
              "daemonize = no\n"
              "fail = yes\n"
              "exit-idle-time = -1\n"
              "system-instance = no\n"
              "high-priority = yes\n"
              "realtime-scheduling = yes\n"
              "flat-volumes = no\n"
              "default-sample-format = s16le\n"
              "default-sample-rate = 44100\n"
              "alternate-sample-rate = 44100\n"
              "default-sample-channels = 2\n"
              "avoid-resampling = yes\n"
              "enable-remixing = no\n"
              "remixing-produce-lfe = no\n"
              "remixing-consume-lfe = no\n"
              "log-level = debug\n");

    const std::map<std::string, std::string> env{
        {"PULSE_CONFIG", dir_.path("daemon.conf")},
        {"PULSE_STATE_PATH", dir_.path("state")},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path("no-session-bus")},
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir_.path("no-system-bus")}};
    const std::string sinkFormat = "sink_name=" + sink_ + " rate=44100 format=s16le channels=2";
    if (startProcess({"pulseaudio", "-n", "--use-pid-file=no", "--disallow-module-loading=no",
                      "--load=module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0",
                      "--load=module-null-sink " + sinkFormat},
                     env, "server.log"))
        awaitSink(20);
}
