// Fuzz target: messages from an editor arriving on the live link's socket.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "live/link_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    LinkServer link;
    EditorConnection editor;
    editor.fd = sv[0];
    link.editors.push_back(editor);
    // Small inputs fit the socket buffer; the rest is what one poll could see anyway.
    size_t n = size > 65536 ? 65536 : size;
    if (n > 0 && write(sv[1], data, n) < 0) n = 0;
    shutdown(sv[1], SHUT_WR);
    linkPoll(link);
    if (linkTakeScript(link)) {
        volatile uint8_t sink = 0;
        for (uint8_t b : link.current) sink ^= b;
    }
    linkSetFrame(link, 12345);
    linkSetFrame(link, -1);
    for (auto& e : link.editors)
        if (e.fd >= 0) close(e.fd);
    close(sv[1]);
    return 0;
}
