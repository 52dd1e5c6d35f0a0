// The live page as one HTML text (live_page.h). It reads the picture's geometry from
// the data attributes timeline_plot writes, asks /status in a loop (about twenty
// times a second) and reloads the picture when its version changes.
#include "tools/live/live_page.h"

// The page's script keeps one loop: follow asks /status every 50 ms, reloads timeline.svg when the
// version differs (starting at -1 forces the first load), and places the playhead by mapping
// seconds linearly from t0..t1 onto x0..x1; with t0=0, t1=10, x0=50, x1=1050, 2500 ms lands at
// x=300. A click runs the inverse after rescaling screen pixels to viewBox units, then posts whole
// milliseconds to goto. GETs carry the token in the query, POSTs in X-Token. The track table lists
// groups whose start..end, rounded to 60 fps frames, holds the playhead's frame, ordered by layer
// then start.
const char* const LivePageHtml = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>glTOLV live timeline</title>
<link rel="icon" href="data:,">
<style>
body { font: 13px "DejaVu Sans", sans-serif; margin: 0; background: #fcfcfa; color: #222; }
header { padding: 6px 12px; border-bottom: 1px solid #ddd; display: flex; gap: 18px; align-items: baseline; }
#state { font-weight: bold; }
#problem { color: #c0392b; }
#picture { overflow-x: auto; }
#picture svg { display: block; cursor: crosshair; }
#panel { padding: 6px 12px; border-top: 1px solid #ddd; font-family: "DejaVu Sans Mono", monospace; }
#panel table { border-collapse: collapse; }
#panel td { padding: 1px 10px 1px 0; vertical-align: top; }
</style></head>
<body>
<header><span id="state">connecting...</span><span id="position"></span>
<span>click the timeline to jump, space holds and runs</span><span id="problem"></span></header>
<div id="picture"></div>
<div id="panel"><div>tracks at the playhead</div><table id="active"></table></div>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token") || "";
const frameRate = 60;
let svg = null, geo = null, playhead = null, version = -1, held = false, shownFrame = -1;

function get(path) { return fetch(path + "?token=" + encodeURIComponent(token), {cache: "no-store"}); }
function post(path, body) {
  return fetch(path, {method: "POST", headers: {"X-Token": token}, body: body || ""});
}

async function loadPicture() {
  const r = await get("timeline.svg");
  if (!r.ok) return;
  document.getElementById("picture").innerHTML = await r.text();
  svg = document.querySelector("#picture svg");
  const d = svg.dataset;
  geo = {t0: +d.t0, t1: +d.t1, x0: +d.x0, x1: +d.x1, top: +d.top, bottom: +d.bottom};
  playhead = document.createElementNS("http://www.w3.org/2000/svg", "line");
  playhead.id = "playhead";
  playhead.setAttribute("y1", geo.top - 4);
  playhead.setAttribute("y2", geo.bottom);
  playhead.setAttribute("stroke", "#e00");
  playhead.setAttribute("stroke-width", "2");
  playhead.setAttribute("pointer-events", "none");
  svg.appendChild(playhead);
  svg.addEventListener("click", onClick);
  shownFrame = -1;
}

// Picture units from a click's screen position (the picture may be scaled).
function secondsAt(clientX) {
  const box = svg.getBoundingClientRect();
  const units = (clientX - box.left) * svg.viewBox.baseVal.width / box.width;
  return geo.t0 + (units - geo.x0) * (geo.t1 - geo.t0) / (geo.x1 - geo.x0);
}

function onClick(e) {
  const t = secondsAt(e.clientX);
  if (t < geo.t0 || t > geo.t1) return;
  post("goto", String(Math.max(0, Math.round(t * 1000))));
}

document.addEventListener("keydown", e => {
  if (e.code !== "Space" && e.key !== " ") return;
  e.preventDefault();
  post(held ? "run" : "hold");
});

function showActive(frame) {
  if (frame === shownFrame) return;
  shownFrame = frame;
  const rows = [];
  for (const g of svg.querySelectorAll("g.track")) {
    const first = Math.round(+g.dataset.start * frameRate), last = Math.round(+g.dataset.end * frameRate);
    if (frame >= first && frame <= last) rows.push(g.dataset);
  }
  rows.sort((a, b) => a.layer - b.layer || a.start - b.start);
  const table = document.getElementById("active");
  table.replaceChildren();
  for (const t of rows) {
    const tr = table.insertRow();
    for (const text of ["L" + t.layer, (+t.start).toFixed(2) + " s", t.effects]) tr.insertCell().textContent = text;
  }
}

async function follow() {
  for (;;) {
    try {
      const r = await get("status");
      const s = await r.json();
      if (s.version !== version) { version = s.version; await loadPicture(); }
      document.getElementById("problem").textContent = s.problem || "";
      if (s.player && geo) {
        held = s.held;
        const sec = s.positionMs / 1000;
        const x = geo.x0 + (sec - geo.t0) * (geo.x1 - geo.x0) / (geo.t1 - geo.t0);
        playhead.setAttribute("x1", x);
        playhead.setAttribute("x2", x);
        playhead.dataset.ms = s.positionMs;
        document.getElementById("state").textContent = held ? "held" : "playing";
        document.getElementById("position").textContent = sec.toFixed(2) + " s";
        showActive(Math.floor(s.positionMs * frameRate / 1000));
      } else {
        document.getElementById("state").textContent = s.player ? "..." : "no player";
      }
    } catch (err) {
      document.getElementById("state").textContent = "the page's server is gone";
    }
    await new Promise(done => setTimeout(done, 50));
  }
}
follow();
</script>
</body></html>
)html";
