// The page's side of the game's console, and the start and closing screens around a run. The
// game itself is zendrak.js and zendrak.wasm; it calls the functions of the global ZendrakPage
// below, which the other modules give: the picture, the time and the waits, the keys, the touch
// screen's buttons and the gamepads, full screen, the tones, the champions table in the
// browser's storage, the replays and the demo.
import { champs } from './champions.js';
import { startDemo, stopDemo } from './demo.js';
import './fullscreen.js';
import './gamepad.js';
import { copyChange } from './picture.js';
import { checkLink, hasLinkReplay, packReplay, takeLinkReplay } from './replays.js';
import { silence, startAudio, tone } from './sound.js';
import { page } from './state.js';
import { now } from './time.js';
import { isTouching, noPrompt, prompt, showControls } from './touch.js';
import { drawn, dropWait, keyTime, settle, sleep, waitForKey } from './waits.js';

const startPanel = document.getElementById('start');
const startText = document.getElementById('start-text');
const closingPanel = document.getElementById('closing');
const closingReason = document.getElementById('closing-reason');
const againButton = document.getElementById('again');
const watchButton = document.getElementById('watch');
const copyLinkButton = document.getElementById('copy-link');
const linkField = document.getElementById('link');
const confirmPanel = document.getElementById('confirm');

let lastReplay = ''; // the last run's recording

// A run of the program, and the screens around it. replay: the text of a replay to watch,
// where the player's keys take over once its keys run out.
async function play(replay = null) {
  if (replay === null && page.state === 'ready') {
    replay = takeLinkReplay();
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
  try {
    status = replay === null
      ? await Module.ccall('zendrak_play', 'number', [], [], { async: true })
      : await Module.ccall('zendrak_watch', 'number', ['string'], [replay], { async: true });
    reason = Module.UTF8ToString(Module._zendrak_end_message());
    lastReplay = Module.UTF8ToString(Module._zendrak_replay());
  } catch (error) {
    reason = String(error && error.message ? error.message : error);
  }
  end(status, reason);
}
page.play = play;

function end(status, reason) {
  page.state = 'ended';
  settle();
  silence();
  dropWait();
  confirmPanel.hidden = true;
  showControls();
  closingReason.textContent = status === 0 ? '' : reason;
  closingReason.hidden = status === 0 || reason === '';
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
  if (page.state === 'ended' && lastReplay !== '') {
    play(lastReplay);
  }
});
copyLinkButton.addEventListener('click', async () => {
  if (page.state !== 'ended' || lastReplay === '') {
    return;
  }
  const link = `${location.href.split('#')[0]}#replay=${await packReplay(lastReplay)}`;
  linkField.value = link;
  linkField.hidden = false;
  linkField.select();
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
// How the picture is drawn, from the page's query until its settings panel comes:
// ?palette=deuteranopia&blink=0&reduce-flashing=1 (docs/palettes.md). The words are the
// settings file's; anything else leaves the default.
function chooseAppearance() {
  const query = new URLSearchParams(location.search);
  const said = (name, otherwise) => {
    const value = query.get(name);
    return value === null ? otherwise : value === '1' || value === 'true';
  };
  Module.ccall('zendrak_appearance', 'number', ['string', 'number', 'number'],
    [query.get('palette') || 'vga', said('blink', true) ? 1 : 0,
      said('reduce-flashing', false) ? 1 : 0]);
}

window.ZendrakPage = { now, keyTime, draw, sleep, waitForKey, tone, silence, champs, prompt };
window.Module = {
  instantiateWasm: (imports, receive) => instantiate(imports, receive),
  onRuntimeInitialized: () => {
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
