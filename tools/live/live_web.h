// `gltolv-tool live web`: the live page's server on 127.0.0.1. It draws the timeline
// (tools/sqp/timeline_plot.h), answers the page's status, jump, hold and run
// requests through the live link (live_client.h) once web_guard.h let them in, and
// with --watch pushes the source to the player and redraws when it is saved.
#pragma once
#include <string>
#include <vector>

// The words after "live web"; returns the exit status.
int runLiveWeb(const std::vector<std::string>& args);
