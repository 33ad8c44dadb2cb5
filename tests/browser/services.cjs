// The web backend's services in a real browser, through the services probe served by the local
// portal: the Fetch client's answers, network errors and abandoned transfers; the preferences in
// the page's local storage across reloads, damaged, full and refused; the page's calls into the
// program before and after it runs; the calls to the page's functions.
// Usage: node services.cjs DEVPORTAL PROBE_DIR
'use strict';

const h = require('./harness.cjs');

const [devportal, probeDir] = process.argv.slice(2);

// The probe's exports, called in the page.
function probe(page, name, types, args, returns = 'string') {
  return page.evaluate(({name, types, args, returns}) => {
    const r = Module.ccall(name, returns, types, args);
    return returns === 'string' ? JSON.parse(r) : r;
  }, {name, types, args, returns});
}

const post = (page, url, body = '{}', header = ['Content-Type', 'application/json']) =>
  probe(page, 'probe_post', ['string', 'string', 'string', 'string'],
        [url, header[0], header[1], body], 'number');
const request = (page, id) => probe(page, 'probe_request', ['number'], [id]);
const poll = (page) => probe(page, 'probe_poll', [], [], null);
const prefs = (page, op, key = '', value = '') =>
  probe(page, 'probe_preferences', ['string', 'string', 'string'], [op, key, value]);
const takeLog = (page) => probe(page, 'probe_take_log', [], []);

// Polls the client until the request is answered.
async function answer(page, id) {
  return h.waitFor('the answer of request ' + id, async () => {
    await poll(page);
    const r = await request(page, id);
    return r.done ? r : null;
  }, 10000);
}

async function openProbe(page, portal, {install = true} = {}) {
  await page.goto(portal.url + '/web/probe.html');
  await h.waitFor('the probe', () => page.evaluate(() => window.probeReady === true));
  if (install) await probe(page, 'probe_install', [], [], null);
}

const envelope = (operation, data) => JSON.stringify(
    {version: 3, headers: [], bodies: [{targetURI: operation, responseURI: '/1', data: [data]}]});

async function main() {
  const site = h.siteOf(probeDir);
  const portal = await h.startPortal(devportal, site);
  const {browser, context} = await h.launch();
  const page = await context.newPage();
  const consoleLines = h.watchConsole(page);
  const ctx = {consoleLines};

  const cases = [
    ['an answer, an error status with its body, and a refused connection as status 0', async () => {
      await openProbe(page, portal);
      const ok = await answer(page, await post(page, '/rest/Token/amfJson',
                                               envelope('getStatus', {token: 'none'})));
      h.assertEqual([ok.networkError, ok.httpError, ok.code], [false, false, 200], 'answer');
      h.assertEqual(JSON.parse(ok.text).bodies[0].data[0].tokenStatus, 'dead', 'answer body');

      // A scheme-relative address: the page's origin completes it.
      const host = new URL(portal.url).host;
      const missing = await answer(page, await post(page, '//' + host + '/rest/Nothing/amfJson'));
      h.assertEqual([missing.networkError, missing.httpError, missing.code], [false, true, 404],
                    'error status');
      h.assert(missing.text.length > 0, 'the body of an error status is kept');
      h.assert(missing.error.startsWith('HTTP 404'), 'error text: ' + missing.error);

      // A loopback port nothing listens on: no answer at all.
      const port = await h.closedPort();
      const refused = await answer(page, await post(page, `https://127.0.0.1:${port}/rest/x`));
      h.assertEqual([refused.networkError, refused.httpError, refused.code], [true, false, 0],
                    'refused');
      h.assert(refused.error.length > 0, 'a network error says what failed');
    }],

    ['an address or header the page cannot send is a network error, not a stop', async () => {
      await openProbe(page, portal);
      const badUrl = await answer(page, await post(page, 'http://[::1'));
      h.assertEqual([badUrl.networkError, badUrl.code], [true, 0], 'bad address');
      const badHeader = await answer(page, await post(page, '/rest/Token/amfJson', '{}',
                                                      ['Bad Name', 'x']));
      h.assertEqual(badHeader.networkError, true, 'bad header name');
      const badValue = await answer(page, await post(page, '/rest/Token/amfJson', '{}',
                                                     ['X-Ok', 'line\r\nInjected: 1']));
      h.assertEqual(badValue.networkError, true, 'header value with a line break');
      // The client still works.
      const ok = await answer(page, await post(page, '/rest/Token/amfJson',
                                               envelope('getStatus', {token: 'none'})));
      h.assertEqual(ok.code, 200, 'a later request');
    }],

    ['an abandoned transfer answers nothing and is freed when the browser is done', async () => {
      await openProbe(page, portal);
      // The portal holds the next two answers back for a while.
      const fault = await page.evaluate(async () => (await fetch('/control/faults', {
        method: 'POST',
        headers: {'Content-Type': 'application/json'},
        body: JSON.stringify({operation: 'getStatus', kind: 'delay', delayMs: 700, count: 2}),
      })).status);
      h.assertEqual(fault, 200, 'fault set');
      const slow = await post(page, '/rest/Token/amfJson', envelope('getStatus', {token: 'a'}));
      const kept = await post(page, '/rest/Token/amfJson', envelope('getStatus', {token: 'b'}));
      h.assertEqual(await probe(page, 'probe_in_flight', [], [], 'number'), 2, 'in flight');
      await probe(page, 'probe_release', ['number'], [slow], null);
      h.assertEqual(await probe(page, 'probe_in_flight', [], [], 'number'), 1,
                    'in flight after the release');
      const r = await answer(page, kept);
      h.assertEqual(r.code, 200, 'the other request');
      // Past the abandoned one's answer: the program runs on and the client is empty.
      await page.waitForTimeout(300);
      await poll(page);
      h.assertEqual((await request(page, slow)).known, false, 'the abandoned request');
      h.assertEqual(await probe(page, 'probe_in_flight', [], [], 'number'), 0, 'in flight at the end');
      // The client that carried it can go while a transfer runs; its callback frees it later.
      await post(page, '/rest/Token/amfJson', envelope('getStatus', {token: 'c'}));
      await probe(page, 'probe_uninstall', [], [], null);
      await page.waitForTimeout(100);
      h.assertEqual(consoleLines.errors, [], 'page errors');
    }],

    ['preferences are kept in the page\'s storage across a reload', async () => {
      await openProbe(page, portal);
      await page.evaluate(() => localStorage.clear());
      await prefs(page, 'reopen');
      h.assertEqual(await prefs(page, 'get', 'child'), null, 'empty at first');
      await prefs(page, 'set', 'child', 'Žofie 🐻');
      await prefs(page, 'set', 'gone', 'x');
      await prefs(page, 'erase', 'gone');
      h.assertEqual(await prefs(page, 'flush'), {ok: true, error: ''}, 'flush');
      h.assertEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('pairs.preferences'))),
                    {child: 'Žofie 🐻'}, 'the stored item');
      await openProbe(page, portal);
      h.assertEqual(await prefs(page, 'get', 'child'), 'Žofie 🐻', 'after a reload');
      // Set but never flushed: hiding the page writes it (a tab that closes is hidden first).
      await prefs(page, 'set', 'late', 'yes');
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
        Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
        document.dispatchEvent(new Event('visibilitychange'));
      });
      h.assertEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('pairs.preferences'))),
                    {child: 'Žofie 🐻', late: 'yes'}, 'written when hidden');
    }],

    ['a damaged item is kept aside, a full storage keeps the values in memory', async () => {
      await openProbe(page, portal, {install: false});
      await page.evaluate(() => {
        localStorage.clear();
        localStorage.setItem('pairs.preferences', '{"child": 5');
      });
      await probe(page, 'probe_install', [], [], null);
      h.assertEqual(await prefs(page, 'get', 'child'), null, 'a damaged item reads as empty');
      h.assertEqual(await page.evaluate(() => localStorage.getItem('pairs.preferences.unreadable')),
                    '{"child": 5', 'kept aside');
      h.assert((await takeLog(page)).some((l) => l.includes('unreadable')), 'a warning says so');

      // Fill the origin's storage, then ask for more.
      await page.evaluate(() => {
        const chunk = 'x'.repeat(256 * 1024);
        for (let i = 0; i < 100; ++i) {
          try {
            localStorage.setItem('filler' + i, chunk);
          } catch (e) {
            break;
          }
        }
      });
      await prefs(page, 'set', 'child', 'y'.repeat(512 * 1024));
      const full = await prefs(page, 'flush');
      h.assertEqual(full.ok, false, 'a flush into a full storage');
      h.assert(/quota/i.test(full.error), 'the reason: ' + full.error);
      h.assertEqual((await prefs(page, 'get', 'child')).length, 512 * 1024, 'kept in memory');
      await page.evaluate(() => localStorage.clear());
      h.assertEqual((await prefs(page, 'flush')).ok, true, 'the next flush, with room again');
    }],

    ['storage the browser refuses keeps the values for this run only', async () => {
      await page.addInitScript(() => {
        if (location.search.includes('no-storage')) {
          Object.defineProperty(window, 'localStorage', {
            configurable: true,
            get() {
              throw new DOMException('The user denied storage', 'SecurityError');
            },
          });
        }
      });
      await page.goto(portal.url + '/web/probe.html?no-storage');
      await h.waitFor('the probe', () => page.evaluate(() => window.probeReady === true));
      await probe(page, 'probe_install', [], [], null);
      h.assert((await takeLog(page)).some((l) => l.includes('for this run only')),
               'a warning says the values last for this run');
      await prefs(page, 'set', 'child', 'z');
      h.assertEqual(await prefs(page, 'get', 'child'), 'z', 'in memory');
      const r = await prefs(page, 'flush');
      h.assertEqual(r.ok, false, 'flush');
      h.assert(r.error.includes('SecurityError'), 'the reason: ' + r.error);
    }],

    ['the page\'s calls before the program runs are kept in order, or refused aloud', async () => {
      await openProbe(page, portal, {install: false});
      const call = (o, op, arg) => probe(page, 'pairs_page_call', ['string', 'string', 'string'],
                                         [o, op, arg], 'number');
      h.assertEqual(await call('Host', 'SoundMute', 'true'), 1, 'first early call');
      h.assertEqual(await call('Host', 'ContestFormClosed', null), 1, 'second early call');
      for (let i = 2; i < 64; ++i) await call('Host', 'Fill', String(i));
      h.assertEqual(await call('Host', 'TooMany', null), 0, 'the call past the limit');
      h.assert((await takeLog(page)).some((l) => l.includes('TooMany') && l.includes('refused')),
               'the refusal is written');
      h.assertEqual(await call('', 'SoundMute', 'true'), 0, 'no object name');
      h.assertEqual(await call('Host', 'SoundMute', 'x'.repeat(70000)), 0, 'overlong argument');
      h.assertEqual(await probe(page, 'probe_take_received', [], []), [], 'nothing delivered yet');

      await probe(page, 'probe_install', [], [], null);
      h.assertEqual(await call('Host', 'SoundMute', 'false'), 1, 'a call once it runs');
      await poll(page);
      const got = await probe(page, 'probe_take_received', [], []);
      h.assertEqual(got.length, 65, 'every kept call and the later one');
      h.assertEqual(got[0], {object: 'Host', operation: 'SoundMute', argument: 'true'}, 'first');
      h.assertEqual(got[1], {object: 'Host', operation: 'ContestFormClosed', argument: null},
                    'second, without an argument');
      h.assertEqual(got[64].argument, 'false', 'the later call last');
      h.assertEqual(consoleLines.errors, [], 'page errors');
    }],

    ['calls to the page\'s functions: answers as text, missing or failing ones answer ""',
     async () => {
       await openProbe(page, portal);
       await page.evaluate(() => {
         window.EchoTwice = (s) => s + s;
         window.NoArgument = function () {
           return arguments.length + ' arguments';
         };
         window.Fails = () => {
           throw new Error('broken page');
         };
         window.Nothing = () => undefined;
       });
       const callPage = (f, a) => probe(page, 'probe_call_page', ['string', 'string'], [f, a]);
       h.assertEqual(await callPage('EchoTwice', 'ř🐻'), {present: true, answer: 'ř🐻ř🐻'}, 'echo');
       h.assertEqual((await callPage('NoArgument', '')).answer, '0 arguments', 'no argument');
       h.assertEqual((await callPage('Nothing', '')).answer, '', 'undefined');
       h.assertEqual((await callPage('Missing', '')).answer, '', 'missing');
       h.assertEqual((await callPage('Fails', '')).answer, '', 'failing');
       const log = await takeLog(page);
       h.assert(log.some((l) => l.includes('no function Missing')), 'missing is written');
       h.assert(log.some((l) => l.includes('Fails') && l.includes('failed')), 'failure is written');
       h.assertEqual(consoleLines.errors, [], 'page errors');
     }],
  ];

  let failed;
  try {
    failed = await h.runCases('services', cases, ctx);
  } finally {
    await browser.close();
    await portal.stop();
    require('fs').rmSync(site, {recursive: true, force: true});
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
