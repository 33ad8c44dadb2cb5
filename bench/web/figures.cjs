// Figures of the browser build: the download (program and first content, raw and gzip -9) and
// the start in headless chromium on loopback, as medians of cold loads (each in a fresh browser
// context: empty cache, no compiled code kept), all on the page's clock from the navigation:
//   ready     the program's first presented frame (its log line "First frame presented"), and
//             VeltAppReady when the program calls it
//   home      the home menu taking taps (its log line "Home menu accepts taps"), once with the
//             start as a child sees it (the jingle skipped by a tap on the canvas as soon as it
//             shows) and once opened straight onto the home menu (--scene "1 Home")
//   steps     the page's own marks: session from the portal, runtime started
// Usage: node figures.cjs DEVPORTAL SITE_DIR [LOADS]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const h = require('../../tests/browser/harness.cjs');

const [devportal, site, loadsArg] = process.argv.slice(2);
const loads = Number(loadsArg || 7);

function median(values) {
  const v = values.filter((x) => typeof x == 'number').sort((a, b) => a - b);
  if (!v.length) return null;
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

function sizes() {
  const rows = [];
  let programRaw = 0;
  let programGzip = 0;
  for (const name of ['pairs.js', 'pairs.wasm', 'pairs.data', 'index.html', 'bridge.js']) {
    const file = path.join(site, name);
    if (!fs.existsSync(file)) continue;
    const data = fs.readFileSync(file);
    const gz = zlib.gzipSync(data, {level: 9}).length;
    rows.push([name, data.length, gz]);
    if (name === 'pairs.js' || name === 'pairs.wasm') {
      programRaw += data.length;
      programGzip += gz;
    }
  }
  rows.push(['wasm + js', programRaw, programGzip]);
  return rows;
}

// One cold load: a fresh context, the program's log lines stamped on the page's clock.
async function load(browser, portal, {args, skipJingle}) {
  const context = await browser.newContext({ignoreHTTPSErrors: true, hasTouch: true,
    viewport: {width: 960, height: 640}});
  const page = await context.newPage();
  await page.addInitScript((args) => {
    if (args) window.PairsProgramArguments = args;
    window.startLines = {};
    const log = console.log;
    console.log = function (...items) {
      const text = items.join(' ');
      for (const key of ['First frame presented', 'Home menu accepts taps', '0 Startup']) {
        if (text.includes(key) && !(key in window.startLines)) {
          window.startLines[key] = performance.now();
        }
      }
      return log.apply(this, items);
    };
  }, args || null);
  await page.goto(portal.url + '/web/', {waitUntil: 'commit'});
  if (skipJingle) {
    await h.waitFor('the startup screen', () => page.evaluate(() => '0 Startup' in window.startLines),
                    20000, 5);
    const box = await page.locator('#canvas').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }
  await h.waitFor('the home menu', () =>
    page.evaluate(() => 'Home menu accepts taps' in window.startLines), 30000, 5);
  const figures = await page.evaluate(() => {
    const marks = {};
    for (const m of performance.getEntriesByType('mark')) marks[m.name] = m.startTime;
    const nav = performance.getEntriesByType('navigation')[0];
    const res = {};
    for (const r of performance.getEntriesByType('resource')) {
      const name = r.name.split('/').pop().split('?')[0];
      res[name] = r.responseEnd;
    }
    return {lines: window.startLines, marks, domContentLoaded: nav.domContentLoadedEventEnd,
      resources: res};
  });
  await context.close();
  return figures;
}

async function main() {
  console.log('Download (bytes):');
  console.log('  file          raw        gzip -9');
  for (const [name, raw, gz] of sizes()) {
    console.log(`  ${name.padEnd(12)} ${String(raw).padStart(9)} ${String(gz).padStart(10)}`);
  }

  const portal = await h.startPortal(devportal, site);
  const {browser} = await h.launch();
  try {
    const runs = {child: [], home: []};
    for (let i = 0; i < loads; ++i) {
      runs.child.push(await load(browser, portal, {skipJingle: true}));
      runs.home.push(await load(browser, portal, {args: ['--scene', '1 Home']}));
    }
    const row = (label, pick) => {
      const child = median(runs.child.map(pick));
      const home = median(runs.home.map(pick));
      const f = (v) => (v === null ? '-' : v.toFixed(0)).padStart(8);
      console.log(`  ${label.padEnd(38)} ${f(child)} ${f(home)}`);
    };
    console.log(`\nStart in headless chromium on loopback, median of ${loads} cold loads ` +
                '(ms from the navigation):');
    console.log('  ' + ''.padEnd(38) + '   start  "1 Home"');
    row('pairs.wasm downloaded', (r) => r.resources['pairs.wasm']);
    row('pairs.data downloaded', (r) => r.resources['pairs.data']);
    row('session from the portal (page mark)', (r) => r.marks['pairs-session']);
    row('runtime started (page mark)', (r) => r.marks['pairs-runtime']);
    row('first frame presented (program ready)', (r) => r.lines['First frame presented']);
    row('VeltAppReady (page mark)', (r) => r.marks['pairs-ready']);
    row('home menu accepts taps', (r) => r.lines['Home menu accepts taps']);
    console.log('  ("start": the jingle skipped by a tap as soon as the startup screen shows)');
  } finally {
    await browser.close();
    await portal.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
