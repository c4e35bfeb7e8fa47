// The page's side of the game's console, and the start and closing screens around a run. The
// game itself is zendrak.js and zendrak.wasm; it calls the functions of the global ZendrakPage
// below, which the other modules give: the picture, the time and the waits, the keys, the touch
// screen's buttons and the gamepads, full screen, the tones, the champions table in the
// browser's storage, the replays and the demo, and the hall of fame that serves the page.
import { announce } from './announce.js';
import { champs, storedTable } from './champions.js';
import { startDemo, stopDemo } from './demo.js';
import './fullscreen.js';
import './gamepad.js';
import { gameStarts, offerSending } from './hall.js';
import { label, labels } from './label.js';
import { copyChange } from './picture.js';
import { checkLink, giveReplay, hasLinkReplay, packReplay, replayLimit, takeLinkReplay,
         takeRecording } from './replays.js';
import { keysReady, settings } from './settings.js';
import { silence, startAudio, tone } from './sound.js';
import { page } from './state.js';
import { now } from './time.js';
import { isTouching, noPrompt, prompt as showPrompt, showControls } from './touch.js';
import { drawn, dropWait, keyTime, settle, sleep, waitForKey } from './waits.js';

const startPanel = document.getElementById('start');
const startText = document.getElementById('start-text');
const closingPanel = document.getElementById('closing');
const closingReason = document.getElementById('closing-reason');
const closingNote = document.getElementById('closing-note');
const closingScore = document.getElementById('closing-score');
const againButton = document.getElementById('again');
const watchButton = document.getElementById('watch');
const copyLinkButton = document.getElementById('copy-link');
const linkField = document.getElementById('link');
const confirmPanel = document.getElementById('confirm');

// The last run's recording, and the champions table it started from (its bytes; a watched
// game plays against it again, in memory).
let last = { replay: new Uint8Array(0), table: new Uint8Array(0), cut: false, own: false };

// Hands the program the table's bytes for the length of a call; answers what the call does.
async function withTable(table, call) {
  const at = Module._malloc(Math.max(table.length, 1));
  Module.HEAPU8.set(table, at);
  try {
    return await call(at, table.length);
  } finally {
    Module._free(at);
  }
}

// A run of the program, and the screens around it. watched: a replay's bytes to watch (against
// the champions table table), where the player's keys take over once its keys run out.
async function play(watched = null, table = new Uint8Array(0)) {
  if (watched === null && page.state === 'ready') {
    watched = takeLinkReplay();
  }
  page.state = 'playing';
  startPanel.hidden = true;
  closingPanel.hidden = true;
  linkField.hidden = true;
  prompt(noPrompt);
  startAudio();
  let status = 1;
  let reason = '';
  await stopDemo(); // the sound has started within the player's key or click, before this
  chooseAppearance(); // the settings' colours, blink and flashes, from this game on
  if (watched === null) {
    gameStarts();
  }
  try {
    const problem = watched === null ? '' : giveReplay(watched);
    if (problem !== '') {
      status = 2;
      reason = `This game could not be played: ${problem}`;
    } else {
      label(watched === null ? labels.none : labels.replay);
      const kept = watched === null ? storedTable() : table;
      status = watched === null
        ? await Module.ccall('zendrak_play', 'number', [], [], { async: true })
        : await withTable(kept, (at, length) => Module.ccall(
          'zendrak_watch', 'number', ['number', 'number'], [at, length], { async: true }));
      reason = Module.UTF8ToString(Module._zendrak_end_message());
      last = { ...takeRecording(), table: kept, own: watched === null };
    }
  } catch (error) {
    reason = String(error && error.message ? error.message : error);
  }
  end(status, reason);
}
page.play = play;

function end(status, reason) {
  page.state = 'ended';
  label(labels.none);
  settle();
  silence();
  dropWait();
  confirmPanel.hidden = true;
  showControls();
  closingReason.textContent = status === 0 ? '' : reason;
  closingReason.hidden = status === 0 || reason === '';
  const level = Module._zendrak_level();
  closingScore.textContent = ` Score ${Module._zendrak_score()} at level ${level}.`;
  closingScore.hidden = level < 1;
  offerSending(last.cut ? new Uint8Array(0) : last.replay, last.own,
               level < 1 ? null : Module._zendrak_score());
  closingNote.textContent = last.cut ? `The recording stopped at ${replayLimit()}, as much as ` +
    'the page keeps: watching it or its link plays the game up to there.' : '';
  closingNote.hidden = !last.cut;
  closingPanel.hidden = false;
  againButton.focus();
}

startPanel.addEventListener('click', () => {
  if (page.state === 'ready') {
    play();
  }
});
againButton.addEventListener('click', () => {
  if (page.state === 'ended') {
    play();
  }
});
watchButton.addEventListener('click', () => {
  if (page.state === 'ended' && last.replay.length > 0) {
    play(last.replay, last.table);
  }
});
copyLinkButton.addEventListener('click', async () => {
  if (page.state !== 'ended' || last.replay.length === 0) {
    return;
  }
  const link = `${location.href.split('#')[0]}#replay=${await packReplay(last.replay)}`;
  linkField.value = link;
  linkField.hidden = false;
  linkField.focus();
  linkField.select();
  linkField.scrollLeft = 0; // shown from its start
  try {
    await navigator.clipboard.writeText(link);
    copyLinkButton.textContent = 'Link copied';
  } catch {
    copyLinkButton.textContent = 'Copy the link below';
  }
});

// The program is there: the start screen says so, and whether the link's game plays.
function ready() {
  page.state = 'ready';
  startText.textContent = isTouching() ? 'Tap to start' : 'Press any key or click to start';
  checkLink().then((problem) => {
    if (problem !== '') {
      startText.textContent = `This link's game could not be played (${problem}). ` +
        startText.textContent;
      startText.dataset.linkBroken = '';
    } else if (hasLinkReplay()) {
      startText.textContent = isTouching() ? 'Tap to watch the game of this link'
        : "Press any key or click to watch this link's game";
    }
    startText.dataset.ready = '';
    performance.mark('zendrak-ready');
    if (!hasLinkReplay() && page.state === 'ready') {
      startDemo();
    }
  });
}
function stopped(what) {
  if (page.state === 'playing') {
    end(1, `The game stopped: ${what}`);
  } else {
    startText.textContent = `The game could not start: ${what}`;
  }
}
function failedToLoad() {
  startText.textContent = 'The game could not be loaded.';
}
// Fetches and starts the program, saying so on the start screen when it cannot.
function instantiate(imports, receive) {
  const file = 'zendrak.wasm';
  WebAssembly.instantiateStreaming(fetch(file), imports)
    .catch(() => fetch(file) // a server that does not call it application/wasm
      .then((response) => response.arrayBuffer())
      .then((bytes) => WebAssembly.instantiate(bytes, imports)))
    .then((result) => receive(result.instance, result.module), failedToLoad);
  return {};
}

function draw(memory, x, y, width, height) {
  copyChange(memory, x, y, width, height);
  drawn();
}
// How the picture is drawn: the settings panel's choice (settings.js), or where the page's
// query names one, the query's: ?palette=deuteranopia&blink=0&reduce-flashing=1
// (docs/palettes.md). The words are the settings file's; anything else leaves the default.
function chooseAppearance() {
  const query = new URLSearchParams(location.search);
  const chosen = settings();
  const said = (name) => {
    const value = query.get(name);
    return value === null ? chosen[name] : value === '1' || value === 'true';
  };
  Module.ccall('zendrak_appearance', 'number', ['string', 'number', 'number'],
    [query.get('palette') || chosen.palette, said('blink') ? 1 : 0,
      said('reduce-flashing') ? 1 : 0]);
}

// What the game waits for now: the touch screen's buttons and the screen reader's words.
function prompt(which) {
  showPrompt(which);
  announce(which);
}

// A watched replay's keys have run out: the player's play from here.
const handOver = () => label(labels.handedOver);
window.ZendrakPage = { now, keyTime, draw, sleep, waitForKey, tone, silence, champs, prompt,
                       handOver };
window.Module = {
  instantiateWasm: (imports, receive) => instantiate(imports, receive),
  onRuntimeInitialized: () => {
    keysReady();
    chooseAppearance();
    ready();
  },
  onAbort: (what) => stopped(what),
};

// The game itself, and the service worker that keeps the page's files for playing offline.
const program = document.createElement('script');
program.src = 'zendrak.js';
program.async = true;
program.addEventListener('error', failedToLoad);
document.body.append(program);
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch(() => {
    // no offline copy: the page plays online as before
  });
}
