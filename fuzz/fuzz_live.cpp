// Fuzz target: the bytes an editor sends on the live link, through the message
// framing and every request handler, then the player's calls that read the result.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "live/link_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Answers go to the other end of a socket pair nobody reads; a full buffer only
    // makes replies fail, as with an editor that does not read.
    static int sv[2] = {-1, -1};
    if (sv[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    LinkServer link;
    EditorConnection editor;
    editor.fd = sv[0];
    // Fed in two parts, so a message split across reads is exercised too.
    const size_t half = size / 2;
    editor.input.assign(data, data + half);
    bool keep = linkProcessInput(link, editor, true);
    if (keep) {
        editor.input.insert(editor.input.end(), data + half, data + size);
        linkProcessInput(link, editor, false);
    }
    // Only whole scripts are queued, and never an empty one.
    if (linkTakeScript(link) && link.current.empty()) __builtin_trap();
    linkSetFrame(link, 12345);
    linkSetFrame(link, -1);
    // Drain the answers so the pair never fills up across runs.
    uint8_t sink[65536];
    while (recv(sv[1], sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    return 0;
}
