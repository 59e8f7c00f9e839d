// encodeOggVorbis on libvorbisenc: headers, then the samples in blocks, with a fixed stream
// serial number (unless the caller names another) so that builds are byte-identical.
#include "ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace {

bool writePage(FILE* f, const ogg_page& page) {
    // A page's header and body are separate buffers that must land in the file back to back; if
    // the header fails, the body is not tried.
    return std::fwrite(page.header, 1, page.header_len, f) == static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, f) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool encodeOggVorbis(const char* path, const int16_t* interleaved, size_t frames, int channels,
                     int rate, float quality, uint32_t serial) {
    // A null sample pointer is accepted when frames is 0: the stream then carries headers and no
    // samples.
    if (channels < 1 || rate < 1 || (frames > 0 && !interleaved)) {
        std::fprintf(stderr, "%s: nothing to encode\n", path);
        return false;
    }
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write the file\n", path);
        return false;
    }

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        std::fprintf(stderr, "%s: the encoder does not take %d channels at %d Hz\n", path, channels, rate);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));

    bool ok = true;
    ogg_packet header, comments, codebooks;
    // Vorbis needs these three packets first and in this order: identification, comments,
    // codebooks.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing, unlike pageout, forces out a page that is not full, so the audio starts on a page
    // of its own as Ogg Vorbis requires. After a failed write, `ok` stops further writes while the
    // pages are still drained.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) ok = ok && writePage(f, page);

    const size_t block = 4096;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // The remaining frames, capped at one block: 10000 frames go in as 4096, 4096 and 1808,
        // and a fourth pass has n = 0.
        size_t n = frames - done < block ? frames - done : block;
        if (n == 0) {
            // A count of 0 tells the encoder that the input has ended; it then releases what it
            // held back and marks the last packet as the end of the stream.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder wants one array per channel, so the samples are de-interleaved: in
            // stereo, frame 5 of channel 1 is sample 11. Dividing by 32768 maps -32768 to -1.0 and
            // 32767 to just under 1.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // One pass may yield no block or several, since the encoder buffers samples until it has
        // enough for its own block sizes.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here because the bitrate calls below hand the packets out.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // Gives a page only once enough data has gathered or the stream has ended, so
                // packets often stay in the stream until a later pass.
                while (ogg_stream_pageout(&os, &page) != 0) {
                    ok = ok && writePage(f, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // The n = 0 pass is the last either way: should no end page have come out, this ends the
        // loop.
        if (n == 0 && !eos) {
            // Everything is out; flush whatever the stream still holds.
            while (ogg_stream_flush(&os, &page) != 0) ok = ok && writePage(f, page);
            eos = true;
        }
    }

    // Cleared in the reverse order of setup; `vi` goes last because the encoder state refers to
    // it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Buffered bytes may reach the disk only at the close, so its failure counts as a failed
    // write.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: writing failed\n", path);
    return ok;
}
