// The program and its web container in headless chromium, with the local portal behind the
// page: the startup scene's ready signal, the session the host takes from the page (token,
// target server, signed-in player, session ticket), a token status request through the web
// form of service address reaching the portal, the page's sound mute across scenes, and the
// contest form with its closing published in the program. Uses the program's test hooks.
// Usage: node container.cjs DEVPORTAL SITE_DIR
'use strict';

const h = require('./harness.cjs');

const [devportal, siteDir] = process.argv.slice(2);

const scene = (page) => page.evaluate(
    () => window.Module && Module.calledRun ? Module.ccall('pairs_active_scene', 'string', [], []) : '');
const volume = (page) => page.evaluate(() => Module.ccall('pairs_master_volume', 'number', [], []));
const restState = (page) => page.evaluate(
    () => JSON.parse(Module.ccall('pairs_test_rest_state', 'string', [], [])));
const events = (page) => page.evaluate(
    () => JSON.parse(Module.ccall('pairs_test_events', 'string', [], [])));
const stage = (page) => page.evaluate(() => PairsContainer.stage());

async function waitForScene(page, name) {
  await h.waitFor('the scene ' + name, async () => (await scene(page)) === name, 20000);
}

// The page's REST call to the portal (same origin), for what a test sets up.
function rest(page, service, operation, data) {
  return page.evaluate(async ({service, operation, data}) => {
    const r = await fetch('/rest/' + service + '/amfJson', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({version: 3, headers: [],
        bodies: [{targetURI: operation, responseURI: '/1', data: [data]}]}),
    });
    return (await r.json()).bodies[0].data[0];
  }, {service, operation, data});
}

async function main() {
  const portal = await h.startPortal(devportal, siteDir);
  portal.addUser('Ema', 'medvidek7');
  const {browser, context} = await h.launch();
  const page = await context.newPage();
  const consoleLines = h.watchConsole(page);
  await page.addInitScript(() => {
    window.PairsTestHooks = true;
  });
  const open = async (query = '') => {
    consoleLines.clear();
    await page.goto(portal.url + '/web/' + query);
  };

  const cases = [
    ['the startup scene tells the page the program is ready, the host asks it for the session',
     async () => {
       await page.evaluate(() => sessionStorage.clear()).catch(() => {});
       await open();
       await waitForScene(page, '0 Startup');
       await h.waitFor('VeltAppReady', async () => (await stage(page)) === 'startup', 5000);
       const ready = await page.evaluate(
           () => performance.getEntriesByName('pairs-ready').map((m) => m.startTime));
       h.assertEqual(ready.length, 1, 'one ready signal');
       await waitForScene(page, '1 Home');
       await h.waitFor('the host', async () => (await stage(page)) === 'host', 5000);
       h.assertEqual(consoleLines.errors, [], 'page errors');
     }],

    ['the host takes the token, target server and session from the page', async () => {
      // Nobody signed in: the page's own new token.
      let s = await page.evaluate(() => PairsContainer.session());
      let state = await restState(page);
      h.assertEqual([state.token, state.serverWebGL, state.userLogged, state.nick],
                    [s.token, 'PRODUCTION', false, ''], 'signed out');
      h.assertEqual(state.sessionTicket, JSON.parse(s.config).flashvars.sessionTicket,
                    'session ticket');
      // The web form of address: no scheme, the page's own host.
      const host = new URL(portal.url).host;
      h.assertEqual([state.webgl, state.url], [true, `//${host}/rest/{0}/amfJson`], 'address');

      // A token signed in at the portal, named in the page's address with the test servers.
      const token = (await rest(page, 'Token', 'createToken', {appUuid:
          '31d50910-a8bf-48e5-8d11-8b548de902d8', posterEnabled: false,
        closeButtonEnabled: false, controllerEnabled: false})).flashvars.token;
      const login = await rest(page, 'Token', 'login', {token, login: 'Ema', password: 'medvidek7'});
      h.assert(login.status !== 'fail', 'signed in at the portal');
      await open(`?server=TEST&token=${encodeURIComponent(token)}`);
      await waitForScene(page, '1 Home');
      await h.waitFor('the host', async () => (await stage(page)) === 'host', 5000);
      s = await page.evaluate(() => PairsContainer.session());
      state = await restState(page);
      h.assertEqual([state.token, state.serverWebGL, state.userLogged, state.nick],
                    [token, 'TEST', true, 'Ema'], 'signed in');
      h.assertEqual(state.sessionTicket, JSON.parse(s.config).flashvars.sessionTicket,
                    'session ticket');
    }],

    ['a token status request reaches the portal through the web address', async () => {
      const ask = () => page.evaluate(() => Module.ccall('pairs_test_token_status', 'number', [], []));
      h.assertEqual(await ask(), 1, 'asked');
      await h.waitFor('the outcome', async () => (await events(page)).length > 0, 5000);
      h.assertEqual(await events(page), ['GET_STATUS 0 alive 200'], 'alive at the portal');
      // The portal ends the token: the next answer says so.
      const token = (await restState(page)).token;
      await rest(page, 'Token', 'killToken', {token});
      h.assertEqual(await ask(), 1, 'asked again');
      await h.waitFor('the second outcome', async () => (await events(page)).length > 1, 5000);
      h.assertEqual((await events(page))[1], 'GET_STATUS 1 dead 200', 'dead at the portal');
    }],

    ['the page\'s sound mute sets the master volume and it holds across scenes', async () => {
      await page.evaluate(() => localStorage.removeItem('pairs.container.muted'));
      await open();
      await waitForScene(page, '0 Startup');
      await h.waitFor('VeltAppReady', async () => (await stage(page)) === 'startup', 5000);
      h.assertEqual(await volume(page), 1, 'at first');
      await page.click('#mute');
      await h.waitFor('muted on the startup screen', async () => (await volume(page)) === 0, 2000);
      await waitForScene(page, '1 Home');
      await h.waitFor('the host', async () => (await stage(page)) === 'host', 5000);
      await page.waitForTimeout(200);
      h.assertEqual(await volume(page), 0, 'still muted on the home screen');

      const mute = (text) => page.evaluate((t) => PairsContainer.call(null, 'SoundMute', t), text);
      await mute('false');
      await h.waitFor('sound again', async () => (await volume(page)) === 1, 2000);
      await mute('maybe');
      await page.waitForTimeout(200);
      h.assertEqual(await volume(page), 1, 'another text changes nothing');
      await mute('True');
      await h.waitFor('any letter case', async () => (await volume(page)) === 0, 2000);
      await mute('1');
      await page.waitForTimeout(200);
      h.assertEqual(await volume(page), 0, 'still muted after another text');
      await page.click('#mute');
      await page.click('#mute');
      h.assertEqual(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'the toggle');
    }],

    ['a mute chosen before the program is ready holds from its start', async () => {
      // Kept from the last case: the page starts muted and tells the program once it is ready.
      await open();
      await waitForScene(page, '0 Startup');
      await h.waitFor('muted at the start', async () => (await volume(page)) === 0, 3000);
      await waitForScene(page, '1 Home');
      await page.waitForTimeout(300);
      h.assertEqual(await volume(page), 0, 'on the home screen, with the sound device open');
      // A call while the page is still loading waits for the program.
      await page.evaluate(() => localStorage.removeItem('pairs.container.muted'));
      await page.goto(portal.url + '/web/', {waitUntil: 'domcontentloaded'});
      const early = await page.evaluate(() => {
        const before = PairsContainer.stage();
        PairsContainer.call(null, 'SoundMute', 'true');
        return before;
      });
      h.assertEqual(early, 'loading', 'the call came before the program was ready');
      await waitForScene(page, '0 Startup');
      await h.waitFor('the early call delivered', async () => (await volume(page)) === 0, 3000);
      await page.evaluate(() => PairsContainer.call(null, 'SoundMute', 'false'));
    }],

    ['the contest form shows the score, and its closing is published in the program',
     async () => {
       await waitForScene(page, '1 Home');
       await h.waitFor('the host', async () => (await stage(page)) === 'host', 5000);
       await page.evaluate(() => Module.ccall('pairs_test_show_contest_form', null, ['number'], [7]));
       h.assert(await page.locator('#contest').isVisible(), 'the form shows');
       h.assertEqual(await page.textContent('#contest-score'), '7', 'the score');
       h.assertEqual(await events(page), [], 'nothing published while it is open');
       await page.click('#contest-close');
       await h.waitFor('the closing', async () => (await events(page)).length > 0, 3000);
       h.assertEqual(await events(page), ['CONTEST_FORM_CLOSED OK'], 'published');
       h.assertEqual(consoleLines.errors, [], 'page errors');
     }],
  ];

  let failed;
  try {
    failed = await h.runCases('container', cases, {consoleLines});
  } finally {
    await browser.close();
    await portal.stop();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
