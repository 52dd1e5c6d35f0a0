// The live page's HTML, script and style: the timeline picture with a playhead that
// follows the player, a click that moves it, space that holds and runs it, and the
// tracks active at the playhead. The server behind it is live_web.cpp.
#pragma once

extern const char* const LivePageHtml;
