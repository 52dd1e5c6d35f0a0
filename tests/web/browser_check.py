#!/usr/bin/python3
# Drives the live page in headless Chromium (called by browser_test.cpp, which starts
# the player and the page and ends them). Prints what it checked; exits 1 on the
# first check that fails.
#   browser_check.py page URL TOOL SOURCE SCREENSHOT
#   browser_check.py labels SVG
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys


def fail(why):
    print("FAILED: " + why, flush=True)
    sys.exit(1)


def check(ok, why):
    if not ok:
        fail(why)
    print("ok: " + why, flush=True)


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--window-size=1500,1000", "--user-data-dir=" + profile, "--no-first-run"]:
        options.add_argument(a)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(what, test, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.05)
    fail("waited %g s for %s" % (seconds, what))


def player_status(tool):
    out = subprocess.run([tool, "live", "--timeout", "2", "status"], capture_output=True, text=True)
    m = re.search(r"position_ms=(\d+) held=(\w+) held_at_ms=(\d+) pushed=(\d+)", out.stdout)
    if not m:
        fail("the player's status: " + out.stdout + out.stderr)
    return int(m.group(1)), m.group(2) == "yes", int(m.group(4))


def playhead_ms(d):
    v = d.execute_script("const p = document.getElementById('playhead'); return p && p.dataset.ms;")
    return int(v) if v is not None else None


def click_at(d, seconds):
    # Where `seconds` is on the screen, from the picture's own geometry.
    svg = d.find_element(By.CSS_SELECTOR, "#picture svg")
    x, y, width = d.execute_script(
        "const s = arguments[0], r = s.getBoundingClientRect(), k = r.width / s.viewBox.baseVal.width, d = s.dataset;"
        "const units = +d.x0 + (arguments[1] - d.t0) * (d.x1 - d.x0) / (d.t1 - d.t0);"
        "return [r.left + units * k, r.top + (+d.top + 4) * k, r.width];", svg, seconds)
    rect = svg.rect
    ActionChains(d).move_to_element_with_offset(svg, int(round(x - rect["x"] - rect["width"] / 2)),
                                                int(round(y - rect["y"] - rect["height"] / 2))).click().perform()
    return width


def page(url, tool, source, screenshot):
    bare = url.split("?")[0]
    with tempfile.TemporaryDirectory() as profile:
        d = browser(profile)
        try:
            d.get(bare)
            check(not d.find_elements(By.CSS_SELECTOR, "svg") and "token" in d.find_element(By.TAG_NAME, "body").text,
                  "the page without the token shows nothing but the refusal")
            d.get(bare + "?token=0123456789abcdef0123456789abcdef")
            check(not d.find_elements(By.CSS_SELECTOR, "svg"), "the page with a wrong token shows nothing")

            d.get(url)
            wait_for("the picture", lambda: d.find_elements(By.CSS_SELECTOR, "#picture svg g.track"))
            wait_for("the playhead", lambda: playhead_ms(d) is not None)
            _, held, _ = player_status(tool)
            check(not held, "the player runs")
            a = playhead_ms(d)
            time.sleep(0.8)
            b = playhead_ms(d)
            check(b - a >= 400, "the playhead moves while playing (%d ms to %d ms in 0.8 s)" % (a, b))
            seen = set()
            start = time.time()
            while time.time() - start < 1.0:
                seen.add(playhead_ms(d))
                time.sleep(0.01)
            check(len(seen) >= 10, "the playhead took %d places in a second" % len(seen))

            d.find_element(By.TAG_NAME, "body").send_keys(Keys.SPACE)
            wait_for("the player to hold", lambda: player_status(tool)[1])
            wait_for("the page to say so", lambda: d.find_element(By.ID, "state").text == "held")
            # Held, the player stays within the link's 40 ms unit.
            seen = set()
            start = time.time()
            while time.time() - start < 0.6:
                seen.add(playhead_ms(d))
                time.sleep(0.02)
            check(max(seen) - min(seen) <= 40, "space holds: the playhead stays at %s ms" % sorted(seen))

            click_at(d, 12.0)
            time.sleep(0.3)
            position, held, _ = player_status(tool)
            check(held and abs(position - 12000) <= 120,
                  "a click at 12 s moved the held player there (%d ms)" % position)
            wait_for("the playhead at the click", lambda: abs(playhead_ms(d) - position) <= 40)
            panel = d.find_element(By.ID, "active").text
            check("GL VIEWPORT" in panel and "L20" in panel and "SPRITE" not in panel,
                  "the panel lists the tracks at 12 s: " + panel.replace("\n", " | "))
            d.save_screenshot(screenshot)

            d.find_element(By.TAG_NAME, "body").send_keys(Keys.SPACE)
            wait_for("the player to run", lambda: not player_status(tool)[1])
            a = playhead_ms(d)
            time.sleep(0.6)
            check(playhead_ms(d) > a, "space again lets it run")

            _, _, pushed = player_status(tool)
            with open(source, "a") as f:
                f.write('track "late" { start 2  end 4  layer 42'
                        '  effect GL STATE { param NAME text CLEAR  param VALUE constant 1 } }\n')
            wait_for("the redrawn picture", lambda: d.find_elements(By.CSS_SELECTOR, "g.track[data-layer='42']"))
            wait_for("the pushed source", lambda: player_status(tool)[2] > pushed)
            check(True, "a saved source is pushed and the page redraws")
        finally:
            d.quit()


def labels(svg_path):
    with tempfile.TemporaryDirectory() as profile:
        d = browser(profile)
        try:
            d.get("file://" + os.path.abspath(svg_path))
            bad = d.execute_script("""
                const out = [];
                let shown = 0;
                for (const g of document.querySelectorAll('g.track')) {
                  if (!g.querySelector('title') || !g.querySelector('title').textContent.endsWith(g.dataset.effects))
                    out.push('no full tooltip: ' + g.dataset.index);
                  const t = g.querySelector('text'), r = g.querySelector('rect');
                  if (!t) continue;
                  shown++;
                  const tb = t.getBBox(), rb = r.getBBox();
                  if (tb.x < rb.x || tb.x + tb.width > rb.x + rb.width + 0.5)
                    out.push('label past its bar: ' + g.dataset.index + ' ' + t.textContent);
                }
                return [document.querySelectorAll('g.track').length, shown, out];""")
            count, shown, problems = bad
            check(not problems, "%d bars, %d labels inside their bars, every bar with its full tooltip %s"
                  % (count, shown, "; ".join(problems[:5])))
        finally:
            d.quit()


if __name__ == "__main__":
    # Ended by the test: leave through the finally clauses, which close the browser.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if len(sys.argv) == 6 and sys.argv[1] == "page":
        page(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "labels":
        labels(sys.argv[2])
    else:
        fail("usage: browser_check.py page URL TOOL SOURCE SCREENSHOT | labels SVG")
