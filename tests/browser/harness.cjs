// What the browser tests and the browser figures share: the local portal serving a site folder
// on a free loopback port, Debian's chromium driven by playwright-core (never a downloaded
// browser) with one tab, a small case runner, and reading the canvas's pixels in the page.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

// playwright-core from the build folder's npm modules (PAIRS_BROWSER_TOOLS: the folder that
// holds node_modules), installed from tests/browser/package-lock.json.
function playwright() {
  const tools = process.env.PAIRS_BROWSER_TOOLS;
  if (!tools) throw new Error('PAIRS_BROWSER_TOOLS names no folder with playwright-core');
  return require(path.join(tools, 'node_modules', 'playwright-core'));
}

// Debian's chromium, found on PATH (CHROMIUM names another).
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error('chromium is not on PATH (scripts/setup.sh installs it)');
}

// The portal (`devportal`) serving `site` under /web/, with its own certificates and database
// in a fresh folder. Resolves to {url, stop(), log()} once it listens.
async function startPortal(devportal, site) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pairs-browser-'));
  const made = childProcess.spawnSync(devportal, ['make-cert', path.join(dir, 'cert')],
                                      {encoding: 'utf8'});
  if (made.status !== 0) throw new Error('devportal make-cert failed: ' + made.stderr);
  const logFile = path.join(dir, 'portal.log');
  const logFd = fs.openSync(logFile, 'w');
  const child = childProcess.spawn(devportal, ['serve', '--db', path.join(dir, 'portal.db'),
    '--cert', path.join(dir, 'cert'), '--port', '0', '--web', site, '--login-delay-ms', '0'],
    {stdio: ['ignore', 'pipe', logFd]});
  fs.closeSync(logFd);
  const url = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({input: child.stdout});
    const timer = setTimeout(() => reject(new Error('the portal did not start')), 15000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error('the portal ended with ' + code + ':\n' + readLog()));
    });
    lines.once('line', (line) => {
      clearTimeout(timer);
      const m = /^listening on (https:\/\/\S+)$/.exec(line);
      if (m) resolve(m[1]);
      else reject(new Error('the portal said "' + line + '"'));
    });
  });
  function readLog() {
    try {
      return fs.readFileSync(logFile, 'utf8');
    } catch (e) {
      return '';
    }
  }
  return {
    url,
    dir,
    log: readLog,
    addUser(nick, password) {
      const r = childProcess.spawnSync(devportal, ['add-user', '--db', path.join(dir, 'portal.db'),
        nick, '-'], {input: password + '\n', encoding: 'utf8'});
      if (r.status !== 0) throw new Error('devportal add-user failed: ' + r.stderr);
    },
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

// A folder for the portal: every file of each source folder, linked (later folders win).
function siteOf(...folders) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pairs-site-'));
  for (const folder of folders) {
    for (const name of fs.readdirSync(folder)) {
      const target = path.join(dir, name);
      fs.rmSync(target, {force: true});
      fs.symlinkSync(path.resolve(folder, name), target);
    }
  }
  return dir;
}

// Headless chromium with a fresh profile; the portal's own certificate is accepted.
async function launch(options = {}) {
  const {chromium} = playwright();
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Without these the browser reaches out to the network and to its own services.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'],
  });
  const context = await browser.newContext({
    ignoreHTTPSErrors: true,
    hasTouch: true,
    viewport: options.viewport || {width: 960, height: 640},
    deviceScaleFactor: options.deviceScaleFactor || 1,
  });
  return {browser, context};
}

// Collects the page's console lines and uncaught errors.
function watchConsole(page) {
  const lines = [];
  const errors = [];
  page.on('console', (m) => lines.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => errors.push(String(e && e.stack || e)));
  return {
    lines,
    errors,
    clear() {
      lines.length = 0;
      errors.length = 0;
    },
    has(text) {
      return lines.some((l) => l.includes(text));
    },
  };
}

async function waitFor(what, check, timeoutMs = 20000, stepMs = 25) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}

// Colour statistics of a region of the canvas as the page shows it (a picture of the tab, read
// back in the same page): the mean colour and the share of pixels near each wanted colour.
// Region and colours in fractions of the canvas and 0-255 RGB.
async function canvasColours(page, region, wanted = {}) {
  const box = await page.locator('#canvas').boundingBox();
  const shot = await page.screenshot({
    clip: {x: box.x + box.width * region.x, y: box.y + box.height * region.y,
      width: Math.max(1, box.width * region.w), height: Math.max(1, box.height * region.h)},
    type: 'png',
  });
  return page.evaluate(async ({data, wanted}) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const n = px.length / 4;
    const mean = [0, 0, 0];
    const near = {};
    for (const k of Object.keys(wanted)) near[k] = 0;
    for (let i = 0; i < px.length; i += 4) {
      for (let j = 0; j < 3; ++j) mean[j] += px[i + j] / n;
      for (const [k, rgb] of Object.entries(wanted)) {
        const d = Math.abs(px[i] - rgb[0]) + Math.abs(px[i + 1] - rgb[1]) +
                  Math.abs(px[i + 2] - rgb[2]);
        if (d < 90) near[k] += 1 / n;
      }
    }
    return {mean: mean.map(Math.round), near};
  }, {data: shot.toString('base64'), wanted});
}

// Runs the cases in order and reports each; resolves to the number that failed.
async function runCases(name, cases, context) {
  let failed = 0;
  for (const [title, body] of cases) {
    const started = Date.now();
    try {
      await body(context);
      console.log(`ok   ${name}: ${title} (${Date.now() - started} ms)`);
    } catch (e) {
      failed += 1;
      console.log(`FAIL ${name}: ${title}\n     ${String(e && e.stack || e).replace(/\n/g, '\n     ')}`);
      if (context.consoleLines) {
        console.log('     page console (last 30 lines):\n       ' +
                    context.consoleLines.lines.slice(-30).join('\n       '));
      }
    }
  }
  return failed;
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// JSON text with the members of every object in name order: equal values give equal texts.
function canonical(value) {
  return JSON.stringify(value, (key, v) => (v && typeof v == 'object' && !Array.isArray(v)) ?
    Object.fromEntries(Object.keys(v).sort().map((k) => [k, v[k]])) : v);
}

// A loopback port nothing listens on (it was free a moment ago).
function closedPort() {
  return new Promise((resolve, reject) => {
    const server = require('net').createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

function assertEqual(actual, expected, what) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

module.exports = {
  assert,
  assertEqual,
  canvasColours,
  closedPort,
  findChromium,
  launch,
  playwright,
  runCases,
  siteOf,
  startPortal,
  waitFor,
  watchConsole,
};
