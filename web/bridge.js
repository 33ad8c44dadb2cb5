// The web container's side of the game in the browser: the session values the program asks for
// (GetToken, GetTargetServer, GetAppConfig), the page functions it calls (VeltAppReady,
// ShowContestForm), the page's calls into the program (SoundMute, ContestFormClosed, addressed
// by scene object and operation), the mute toggle, the contest form and the account bar.
//
// The session comes from the portal that serves this page, at the same origin: the token from
// the page's query (?token=...) or from an earlier sign-in in this tab, otherwise a new one the
// portal makes; the configuration is the portal's application configuration for that token.
// The program starts once the session is known, so it reads real values when it asks.
'use strict';

(function () {
  // The application's UUID at the portal.
  var APP_UUID = '31d50910-a8bf-48e5-8d11-8b548de902d8';
  // The scene objects that take the page's calls: the startup scene's while it is shown, the
  // integration host's once it has started (it asks for the session values then).
  var STARTUP_OBJECT = 'VilmoStartup';
  var HOST_OBJECT = 'Vilmo';
  // This tab's session after a sign-in (sessionStorage), and the page's mute choice.
  var TOKEN_KEY = 'pairs.container.token';
  var MUTE_KEY = 'pairs.container.muted';
  var SERVERS = ['TEST', 'PRODUCTION'];

  var query = new URLSearchParams(location.search);
  var session = {token: '', server: 'PRODUCTION', config: '', nick: '', logged: false};
  // 'loading' until the program says it is ready, 'startup' while the startup scene takes the
  // calls, 'host' once the host has asked for the session values.
  var stage = 'loading';
  var waiting = [];  // calls the page made while loading: [object or null, operation, argument]
  var muted = readMuted();

  function $(id) {
    return document.getElementById(id);
  }

  // The start's steps on the page's clock (performance.getEntriesByType('mark')).
  function mark(name) {
    if (window.performance && performance.mark) performance.mark(name);
  }

  // ---- Calls into the program ----

  // The object that takes an operation now: SoundMute goes to the startup scene's object until
  // the host runs; everything else to the host.
  function objectFor(operation) {
    return operation === 'SoundMute' && stage !== 'host' ? STARTUP_OBJECT : HOST_OBJECT;
  }

  function deliver(object, operation, argument) {
    var taken = Module.ccall('pairs_page_call', 'number', ['string', 'string', 'string'],
                             [object, operation, argument === undefined ? null : argument]);
    if (!taken) console.warn('The program refused the page\'s call ' + operation + '.');
    return !!taken;
  }

  // Calls `operation` on `object` (null: the object that takes it now) with a text argument or
  // none. Before the program is ready the call waits, and goes in order once it is.
  function callProgram(object, operation, argument) {
    if (stage === 'loading') {
      waiting.push([object, operation, argument]);
      return true;
    }
    return deliver(object || objectFor(operation), operation, argument);
  }

  function flushWaiting() {
    var calls = waiting;
    waiting = [];
    calls.forEach(function (c) {
      deliver(c[0] || objectFor(c[1]), c[1], c[2]);
    });
  }

  function setStage(next) {
    if (stage === next || stage === 'host') return;
    stage = next;
    // The calls come from inside the program's frame: the page answers after it.
    setTimeout(function () {
      // A mute chosen before, or while the scene changed, holds on the object that takes it now.
      if (muted) deliver(objectFor('SoundMute'), 'SoundMute', 'true');
      flushWaiting();
    }, 0);
  }

  // ---- What the program calls on the page ----

  window.VeltAppReady = function () {
    mark('pairs-ready');
    setStage('startup');
    $('loading').hidden = true;
  };
  window.GetToken = function () {
    setStage('host');
    return session.token;
  };
  window.GetTargetServer = function () {
    setStage('host');
    return session.server;
  };
  window.GetAppConfig = function () {
    setStage('host');
    return session.config;
  };
  window.ShowContestForm = function (score) {
    var points = parseInt(score, 10);
    $('contest-score').value = String(isFinite(points) ? points : 0);
    $('contest').hidden = false;
    $('contest-close').focus();
  };

  function closeContestForm() {
    if ($('contest').hidden) return;
    $('contest').hidden = true;
    $('canvas').focus();
    callProgram(HOST_OBJECT, 'ContestFormClosed');
  }

  // ---- Mute ----

  function readMuted() {
    try {
      return localStorage.getItem(MUTE_KEY) === 'true';
    } catch (e) {
      return false;
    }
  }

  function showMute() {
    var b = $('mute');
    var label = muted ? 'Zapnout zvuk' : 'Vypnout zvuk';
    b.title = label;
    b.setAttribute('aria-label', label);
    b.setAttribute('aria-pressed', String(muted));
  }

  function setMuted(on) {
    muted = on;
    try {
      localStorage.setItem(MUTE_KEY, String(on));
    } catch (e) {
      // The choice holds for this visit only.
    }
    showMute();
    // While loading, the choice goes to the program once it is ready (setStage).
    if (stage !== 'loading') deliver(objectFor('SoundMute'), 'SoundMute', String(on));
  }

  // ---- Session ----

  function rest(service, operation, data) {
    var envelope = {
      version: 3,
      headers: [],
      bodies: [{targetURI: operation, responseURI: '/1', data: [data]}]
    };
    return fetch('/rest/' + service + '/amfJson', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(envelope),
      credentials: 'same-origin'
    }).then(function (r) {
      if (!r.ok) throw new Error(service + '/' + operation + ': HTTP ' + r.status);
      return r.json();
    }).then(function (answer) {
      var record = answer && answer.bodies && answer.bodies[0] && answer.bodies[0].data &&
                   answer.bodies[0].data[0];
      if (!record || typeof record != 'object') throw new Error(operation + ': no record');
      return record;
    });
  }

  function newToken() {
    return rest('Token', 'createToken', {
      appUuid: APP_UUID,
      posterEnabled: false,
      closeButtonEnabled: false,
      controllerEnabled: false
    }).then(function (r) {
      if (!r.flashvars || typeof r.flashvars.token != 'string') throw new Error('no token');
      return r.flashvars.token;
    });
  }

  function storedToken() {
    try {
      return sessionStorage.getItem(TOKEN_KEY) || '';
    } catch (e) {
      return '';
    }
  }

  function keepToken(token) {
    try {
      if (token) sessionStorage.setItem(TOKEN_KEY, token);
      else sessionStorage.removeItem(TOKEN_KEY);
    } catch (e) {
      // Without the tab's storage a sign-in lasts until the page is left.
    }
  }

  // The configuration for a token, or null when the portal no longer knows the token.
  function configFor(token) {
    return rest('AppConfig', 'getAppConfig', {token: token}).then(function (r) {
      return r.status === 'ERROR' ? null : r;
    });
  }

  function resolveSession() {
    var server = query.get('server');
    if (SERVERS.indexOf(server) >= 0) session.server = server;
    var given = query.get('token') || storedToken();
    var first = given ? configFor(given).then(function (c) {
      return c && {token: given, config: c};
    }) : Promise.resolve(null);
    return first.then(function (found) {
      if (found) return found;
      // No token, or one that ended: a new one without a signed-in player.
      keepToken('');
      return newToken().then(function (token) {
        return configFor(token).then(function (c) {
          return {token: token, config: c || {}};
        });
      });
    }).then(function (found) {
      session.token = found.token;
      session.config = JSON.stringify(found.config);
      var player = found.config.player || {};
      session.logged = String(player.logged).trim().toLowerCase() === 'true';
      session.nick = session.logged && typeof player.nick == 'string' ? player.nick : '';
    });
  }

  // ---- Account bar ----

  function showAccount() {
    $('account-name').textContent = session.nick;
    $('account-name').hidden = !session.logged;
    $('sign-in').hidden = session.logged || !session.token;
    $('sign-out').hidden = !session.logged;
  }

  function signIn(event) {
    event.preventDefault();
    var nick = $('sign-in-nick').value.trim();
    var password = $('sign-in-password').value;
    $('sign-in-error').textContent = '';
    rest('Token', 'login', {token: session.token, login: nick, password: password})
        .then(function (r) {
          if (r.status === 'fail') {
            $('sign-in-error').textContent = 'Přezdívka nebo heslo nesedí.';
            return;
          }
          // The game reads the session when it starts: it starts again signed in.
          keepToken(session.token);
          location.reload();
        }, function () {
          $('sign-in-error').textContent = 'Portál teď neodpovídá. Zkus to prosím znovu.';
        });
  }

  function signOut() {
    var token = session.token;
    keepToken('');
    rest('Token', 'killToken', {token: token}).then(reloadWithoutToken, reloadWithoutToken);
  }

  function reloadWithoutToken() {
    query.delete('token');
    var left = query.toString();
    location.replace(location.pathname + (left ? '?' + left : ''));
  }

  // ---- The program ----

  var Module = window.Module = {
    canvas: $('canvas'),
    // The browser build takes the web form of service address, whose host is this page's own
    // (the portal that serves the page serves the services too); the tests of the page add to
    // the command line.
    arguments: ['--platform', 'webgl', '--production-host', location.host, '--test-host',
                location.host].concat(Array.isArray(window.PairsProgramArguments) ?
                                        window.PairsProgramArguments : []),
    // The content pack's pictures and sounds are decoded by the program, not by the page.
    noImageDecoding: true,
    noAudioDecoding: true,
    // The program's main waits for the session, which is asked for while it downloads.
    preRun: [function () {
      if (sessionKnown) return;
      Module.addRunDependency('container-session');
      sessionWaiters.push(function () {
        Module.removeRunDependency('container-session');
      });
    }],
    // The first frames follow the runtime's start at once; VeltAppReady may come later.
    onRuntimeInitialized: function () {
      mark('pairs-runtime');
      requestAnimationFrame(function () {
        requestAnimationFrame(function () {
          $('loading').hidden = true;
        });
      });
    },
    onAbort: function () {
      $('loading').textContent = 'Hru se nepodařilo spustit.';
      $('loading').hidden = false;
    }
  };

  var sessionKnown = false;
  var sessionWaiters = [];
  resolveSession().catch(function (e) {
    // The game runs without the portal: no token, nobody signed in.
    console.warn('No session from the portal: ' + e.message);
    session.config = '';
  }).then(function () {
    mark('pairs-session');
    sessionKnown = true;
    showAccount();
    sessionWaiters.forEach(function (w) {
      w();
    });
  });

  // What other scripts of the page use: the calls into the program, and where the bridge is.
  window.PairsContainer = {
    call: callProgram,
    stage: function () {
      return stage;
    },
    session: function () {
      return {token: session.token, server: session.server, config: session.config};
    },
    setMuted: setMuted
  };

  $('canvas').addEventListener('contextmenu', function (e) {
    e.preventDefault();
  });
  $('mute').addEventListener('click', function () {
    setMuted(!muted);
    // Keys go back to the game (a focused control of the page keeps them).
    $('mute').blur();
  });
  $('contest-form').addEventListener('submit', function (e) {
    e.preventDefault();
    closeContestForm();
  });
  $('contest').addEventListener('keydown', function (e) {
    if (e.key === 'Escape') closeContestForm();
  });
  $('sign-in').addEventListener('click', function () {
    $('sign-in-panel').hidden = false;
    $('sign-in-nick').focus();
  });
  $('sign-in-cancel').addEventListener('click', function () {
    $('sign-in-panel').hidden = true;
  });
  $('sign-in-form').addEventListener('submit', signIn);
  $('sign-out').addEventListener('click', signOut);
  showMute();
})();
