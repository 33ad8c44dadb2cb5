// The game in its container page, served by the local portal, in headless chromium with one
// tab: the page loads and the home menu appears (its pixels read in the page), the canvas is
// drawn sharp at the device's pixel ratio and follows resizes, a whole two-player game played by
// taps on the canvas reaches the result screen, the program keeps its preferences in the page's
// storage, the web build has no settings menu, and the page's own parts: its session from the
// portal with a sign-in, its controls keeping their keys, its contest form and mute toggle.
// Usage: node page.cjs DEVPORTAL SITE_DIR
'use strict';

const h = require('./harness.cjs');

const [devportal, siteDir] = process.argv.slice(2);

// Colours of the screens (0-255 RGB) and where on the canvas they show, in fractions of it.
const COLOURS = {
  green: [76, 184, 72],      // the home menu's play button
  sky: [118, 196, 245],      // the sky of the home menu and the result screen
  wood: [222, 164, 110],     // the game's table
  cardBack: [238, 96, 88],   // the back of a card
  teal: [44, 186, 172],      // the result screen's home button
  orange: [246, 170, 40],    // the result screen's replay button
};
const CENTRE = {x: 0.44, y: 0.42, w: 0.12, h: 0.16};
const TOP = {x: 0.3, y: 0.05, w: 0.4, h: 0.2};
const WHOLE = {x: 0, y: 0, w: 1, h: 1};
const LOWER = {x: 0.2, y: 0.62, w: 0.6, h: 0.25};

const activeScene = (page) => page.evaluate(
    () => window.Module && Module.calledRun ? Module.ccall('pairs_active_scene', 'string', [], []) : '');
const activeObjects = (page) => page.evaluate(
    () => JSON.parse(Module.ccall('pairs_active_objects', 'string', [], [])));

async function waitForScene(page, name, timeoutMs = 20000) {
  await h.waitFor('the scene ' + name, async () => (await activeScene(page)) === name, timeoutMs);
}

// Waits until the picture in `region` has at least `share` of the colour (fades and pop-ins
// settle first).
async function waitForColour(page, what, region, colour, share, timeoutMs = 8000) {
  let last;
  try {
    await h.waitFor(what, async () => {
      last = await h.canvasColours(page, region, {c: COLOURS[colour]});
      return last.near.c >= share;
    }, timeoutMs, 100);
  } catch (e) {
    throw new Error(`${what}: ${colour} covers ${last && last.near.c.toFixed(3)} of the region ` +
                    `(want ${share}), mean colour ${last && last.mean}`);
  }
}

async function openGame(page, portal, query = '') {
  await page.goto(portal.url + '/web/' + query);
}

async function main() {
  const portal = await h.startPortal(devportal, siteDir);
  const {browser, context} = await h.launch({deviceScaleFactor: 2});
  const page = await context.newPage();
  const consoleLines = h.watchConsole(page);
  const ctx = {consoleLines};

  const cases = [
    ['the page loads, the program starts and the home menu appears', async () => {
      await openGame(page, portal);
      await waitForScene(page, '0 Startup');
      h.assert(await page.locator('#loading').isHidden(), 'the loading note is gone');
      const startup = await h.canvasColours(page, CENTRE, {green: COLOURS.green});
      h.assert(startup.near.green < 0.05, 'no play button on the startup screen');
      await waitForScene(page, '1 Home');
      await waitForColour(page, 'the play button', CENTRE, 'green', 0.2);
      await waitForColour(page, 'the sky', TOP, 'sky', 0.5);
      h.assertEqual(consoleLines.errors, [], 'page errors');
    }],

    ['a tap on the startup screen skips the jingle', async () => {
      await openGame(page, portal);
      await waitForScene(page, '0 Startup');
      await page.waitForTimeout(300);
      const box = await page.locator('#canvas').boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      // The jingle itself lasts more than three seconds.
      await waitForScene(page, '1 Home', 1500);
    }],

    ['the canvas is drawn at the device\'s pixel ratio and follows a resize', async () => {
      const size = () => page.evaluate(() => {
        const c = document.getElementById('canvas');
        return [c.width, c.height, c.clientWidth, c.clientHeight, devicePixelRatio];
      });
      let [w, hgt, cssW, cssH, ratio] = await size();
      h.assertEqual(ratio, 2, 'device pixel ratio');
      h.assertEqual([w, hgt], [cssW * 2, cssH * 2], 'drawing buffer at twice the CSS size');
      await page.setViewportSize({width: 700, height: 820});
      await h.waitFor('the new size', async () => {
        [w, hgt, cssW, cssH] = await size();
        return cssW === 700 && w === 1400 && hgt === cssH * 2;
      }, 5000);
      // Drawn again at the new size: the play button is where the menu now puts it.
      await waitForColour(page, 'the play button after the resize', CENTRE, 'green', 0.2);
      await page.setViewportSize({width: 960, height: 640});
    }],

    ['the web build has no settings menu', async () => {
      await waitForScene(page, '1 Home');
      const names = await activeObjects(page);
      h.assert(names.length > 0, 'the home scene has objects');
      // The account menu's own objects (its template's), which the desktop shows here.
      const menu = ['SettingsMenu', 'MenuBar', 'MenuButton', 'FormLogin', 'FormLogout',
        'LoginButton', 'ParentsGate'];
      h.assertEqual(names.filter((n) => menu.includes(n)), [], 'account menu objects');
    }],

    ['a call of the page reaches the scene at once, also on a still screen', async () => {
      await waitForScene(page, '1 Home');
      // The menu stands still: nothing steps the engine but the call itself.
      await page.waitForTimeout(1500);
      consoleLines.clear();
      const taken = await page.evaluate(() => Module.ccall('pairs_page_call', 'number',
          ['string', 'string', 'string'], ['Nobody Here', 'SoundMute', 'true']));
      h.assertEqual(taken, 1, 'taken');
      await h.waitFor('the call in the scene', async () =>
        consoleLines.has('SoundMute on \'Nobody Here\''), 1000);
    }],

    ['a whole two-player game played by taps on the canvas reaches the result screen',
     async () => {
       await page.addInitScript(() => {
         if (!location.search.includes('autoplay')) return;
         // The built-in player chooses; the page makes each of its taps on the canvas.
         window.PairsProgramArguments =
             ['--autoplay', '--players', '2', '--table', '0', '--games', '1'];
         window.wantedTaps = [];
         window.PairsRelayTap = (x, y) => window.wantedTaps.push([x, y]);
       });
       consoleLines.clear();
       await openGame(page, portal, '?autoplay');
       let taps = 0;
       let sawTable = false;
       await h.waitFor('the end of the game', async () => {
         const wanted = await page.evaluate(() => window.wantedTaps.splice(0));
         const box = await page.locator('#canvas').boundingBox();
         for (const [x, y] of wanted) {
           await page.touchscreen.tap(box.x + x, box.y + y);
           ++taps;
         }
         if (!sawTable && (await activeScene(page)) === '2 Game') {
           await waitForColour(page, 'the table', WHOLE, 'wood', 0.3);
           await waitForColour(page, 'the cards, face down', WHOLE, 'cardBack', 0.04);
           sawTable = true;
         }
         return consoleLines.lines.find((l) => l.includes('game 1:'));
       }, 90000, 20);
       const line = consoleLines.lines.find((l) => l.includes('game 1:'));
       const m = /players=(\d) table=0 pairs=(\d+) score=(\d+):(\d+)/.exec(line);
       h.assert(m, 'the game line: ' + line);
       h.assertEqual(m[1], '2', 'players');
       h.assertEqual(Number(m[3]) + Number(m[4]), Number(m[2]), 'every pair found');
       h.assert(sawTable, 'the table was shown');
       // Home, play, two players, table, and two taps per pair at the least.
       h.assert(taps >= 4 + 2 * Number(m[2]), 'taps made: ' + taps);
       await waitForScene(page, '3 Final');
       await waitForColour(page, 'the home button', LOWER, 'teal', 0.03);
       await waitForColour(page, 'the replay button', LOWER, 'orange', 0.03);
       h.assertEqual(consoleLines.errors, [], 'page errors');
     }],

    ['the program keeps its preferences in the page\'s storage', async () => {
      await openGame(page, portal);
      await page.evaluate(() => localStorage.setItem('pairs.preferences', 'no json'));
      await openGame(page, portal);
      await waitForScene(page, '0 Startup');
      h.assertEqual(await page.evaluate(() => localStorage.getItem('pairs.preferences.unreadable')),
                    'no json', 'the program read the page\'s storage and kept the damaged item');
      await page.evaluate(() => localStorage.clear());
    }],

    ['the session comes from the portal, and a sign-in in the page starts the game signed in',
     async () => {
       portal.addUser('Ema', 'medvidek7');
       await page.evaluate(() => sessionStorage.clear());
       await openGame(page, portal);
       await waitForScene(page, '0 Startup');
       let s = await page.evaluate(() => PairsContainer.session());
       h.assert(/^[A-Za-z0-9_-]{20,}$/.test(s.token), 'a token from the portal: ' + s.token);
       h.assertEqual(s.server, 'PRODUCTION', 'target server');
       let config = JSON.parse(s.config);
       h.assertEqual([config.player.logged, config.player.nick], ['false', ''], 'nobody signed in');
       h.assert(Number.isInteger(config.flashvars.sessionTicket), 'a session ticket');

       await page.click('#sign-in');
       await page.fill('#sign-in-nick', 'Ema');
       await page.fill('#sign-in-password', 'spatne');
       await page.click('#sign-in-form button[type=submit]');
       await h.waitFor('the refusal', async () =>
         (await page.textContent('#sign-in-error')).length > 0, 5000);
       await page.fill('#sign-in-password', 'medvidek7');
       await Promise.all([page.waitForNavigation(), page.click('#sign-in-form button[type=submit]')]);
       await waitForScene(page, '0 Startup');
       s = await page.evaluate(() => PairsContainer.session());
       config = JSON.parse(s.config);
       h.assertEqual([config.player.logged, config.player.nick], ['true', 'Ema'], 'signed in');
       h.assertEqual(await page.textContent('#account-name'), 'Ema', 'the bar names the player');

       // A token and server named in the page's address are taken as they are.
       await openGame(page, portal, '?server=TEST&token=' + s.token);
       await waitForScene(page, '0 Startup');
       const named = await page.evaluate(() => PairsContainer.session());
       h.assertEqual([named.token, named.server], [s.token, 'TEST'], 'from the address');

       await Promise.all([page.waitForNavigation(), page.click('#sign-out')]);
       await waitForScene(page, '0 Startup');
       s = await page.evaluate(() => PairsContainer.session());
       h.assertEqual(JSON.parse(s.config).player.logged, 'false', 'signed out');
       h.assert(s.token !== named.token, 'a new token after signing out');
     }],

    ['keys typed into the page\'s controls stay the page\'s', async () => {
      await page.click('#sign-in');
      await page.focus('#sign-in-nick');
      await page.keyboard.type('Ema Bo');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Space');
      h.assertEqual(await page.inputValue('#sign-in-nick'), 'Ema B ', 'typed text');
      await page.click('#sign-in-cancel');
    }],

    ['the contest form shows the score and closes', async () => {
      await waitForScene(page, '1 Home');
      await page.evaluate(() => ShowContestForm('7'));
      h.assert(await page.locator('#contest').isVisible(), 'the form shows');
      h.assertEqual(await page.textContent('#contest-score'), '7', 'the score');
      await page.click('#contest-close');
      h.assert(await page.locator('#contest').isHidden(), 'the form closed');
    }],

    ['the mute toggle keeps its choice', async () => {
      await page.evaluate(() => localStorage.removeItem('pairs.container.muted'));
      await page.click('#mute');
      h.assertEqual(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'pressed');
      h.assertEqual(await page.evaluate(() => localStorage.getItem('pairs.container.muted')),
                    'true', 'kept');
      await openGame(page, portal);
      h.assertEqual(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'after a reload');
      await page.click('#mute');
      h.assertEqual(await page.getAttribute('#mute', 'aria-pressed'), 'false', 'released');
    }],
  ];

  let failed;
  try {
    failed = await h.runCases('page', cases, ctx);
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
