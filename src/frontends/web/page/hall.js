// The hall of fame, when a hall serves the page (at /play/): a run of its table watched by its
// link (#run=ID), and the page's games sent to it. A page served alone shows nothing of it.
import { page } from './state.js';

// The replay of the hall's run id, its bytes; throws with what is wrong.
export async function fetchRunReplay(id) {
  let response;
  try {
    response = await fetch(`/api/runs/${encodeURIComponent(id)}/replay`, { cache: 'no-store' });
  } catch {
    throw new Error('the hall of fame does not answer');
  }
  if (response.status === 404) {
    throw new Error(`the hall of fame has no run ${id}`);
  }
  if (!response.ok) {
    throw new Error(`the hall of fame answers ${response.status}`);
  }
  return new Uint8Array(await response.arrayBuffer());
}

// A hall serves the page at /play/; a page served anywhere else asks it nothing.
const servedByHall = location.pathname.startsWith('/play/');
const outboxKey = 'zendrak.hall.outbox';
const firstWait = 2000; // ms before the first try again; doubled each time, up to the most
const mostWait = 60000;

const sendButton = document.getElementById('send');
const sendNote = document.getElementById('send-note');
const hallNote = document.getElementById('hall-note');

let token = null; // the session token asked for when the player's game started
let offered = null; // the closing screen's game: { text, token }
let retryTimer = 0;
let wait = firstWait;
let sending = false;

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null; // storage denied: a game waits in memory only
  }
}
let memoryOutbox = [];
function outbox() {
  const store = storage();
  if (!store) {
    return memoryOutbox;
  }
  try {
    return JSON.parse(store.getItem(outboxKey) ?? '[]');
  } catch {
    return [];
  }
}
function keep(games) {
  memoryOutbox = games;
  try {
    storage()?.setItem(outboxKey, JSON.stringify(games));
  } catch {
    // a full storage: the games wait in memory for this visit
  }
}

// 1 as "1st", 1204 as "1,204th".
function ordinal(n) {
  const tens = n % 100;
  const suffix = tens >= 11 && tens <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] ?? 'th';
  return `${n.toLocaleString('en-US')}${suffix}`;
}

function say(element, text) {
  element.textContent = text;
  element.hidden = text === '';
}

// What the page says of the games that wait for the hall.
function showWaiting(why) {
  const n = outbox().length;
  say(hallNote, n === 0 ? '' : `${n === 1 ? 'A game waits' : `${n} games wait`} to go to the ` +
      `hall of fame (${why}); ${n === 1 ? 'it goes' : 'they go'} by itself when the hall answers.`);
}

// The places of a submission's runs, as "3rd of 1,204", with a link to each in the table.
async function showPlaces(runs) {
  let total = 0;
  try {
    total = (await (await fetch('/api/runs?limit=0', { cache: 'no-store' })).json()).total;
  } catch {
    // the places without the table's size
  }
  sendNote.replaceChildren();
  runs.forEach((run, i) => {
    if (i > 0) {
      sendNote.append(', ');
    }
    const link = document.createElement('a');
    link.href = `/?page=${Math.max(1, Math.ceil(run.place / 20))}`;
    link.textContent = total > 0 ? `${ordinal(run.place)} of ${total.toLocaleString('en-US')}`
      : ordinal(run.place);
    link.dataset.place = String(run.place);
    sendNote.append(link);
  });
  sendNote.prepend(`${runs.length === 1 ? 'Score' : 'Scores'} ${runs.map((r) => r.score)
    .join(', ')} in the hall of fame: `);
  sendNote.hidden = false;
}

function later(seconds) {
  clearTimeout(retryTimer);
  const ms = seconds > 0 ? seconds * 1000 : wait;
  wait = Math.min(wait * 2, mostWait);
  retryTimer = setTimeout(flush, ms);
}

// Sends the games that wait, the oldest first; a game leaves the page's storage once the hall
// has it (201, or 200 for one it had), or refuses it for good.
async function flush() {
  if (sending) {
    return;
  }
  sending = true;
  try {
    for (;;) {
      const [game] = outbox();
      if (!game) {
        say(hallNote, '');
        wait = firstWait;
        return;
      }
      let response;
      try {
        response = await fetch('/api/runs', {
          method: 'POST', body: game.text, cache: 'no-store',
          headers: { 'Content-Type': 'text/plain', ...(game.token ? { 'Zendrak-Session': game.token } : {}) },
        });
      } catch {
        showWaiting('the hall does not answer');
        later(0);
        return;
      }
      if (response.status === 503 || response.status === 429) {
        showWaiting(`the hall answers ${response.status}`);
        later(Number(response.headers.get('Retry-After')) || 0);
        return;
      }
      if (response.status === 409 && game.token) {
        // The token went with another game (a copy of this page sent one): this one goes
        // without, not timed.
        keep(outbox().map((g) => (g.text === game.text ? { text: g.text, token: null } : g)));
        continue;
      }
      const answer = await response.json().catch(() => ({}));
      keep(outbox().filter((g) => g.text !== game.text));
      wait = firstWait;
      const shown = offered && offered.text === game.text;
      if (response.ok && shown) {
        await showPlaces(answer.runs ?? []);
      } else if (shown) {
        say(sendNote, `The hall of fame refused this game: ${answer.error ?? response.status}`);
      }
      if (shown) {
        sendButton.hidden = true;
      }
    }
  } finally {
    sending = false;
  }
}

// The player's own game starts: a session token for it, so that the hall can mark it timed.
export function gameStarts() {
  token = null;
  if (!servedByHall) {
    return;
  }
  fetch('/api/session', { cache: 'no-store' })
    .then((response) => (response.ok ? response.json() : null))
    .then((answer) => {
      token = answer && typeof answer.token === 'string' ? answer.token : null;
    }, () => {}); // offline: the game goes without one, not timed
}

// A game's runs as the hall of fame will keep them: the recording played headless in the
// program, as the hall plays it. Answers { runs: [{ score, level }, ...], refusal } (no runs
// and the reason when the hall will refuse it). Only with no run under way: the play never
// waits, and a run waiting for a key holds the program.
function playAsTheHall(bytes) {
  const at = Module._malloc(Math.max(bytes.length, 1));
  try {
    Module.HEAPU8.set(bytes, at);
    performance.mark('zendrak-hall-play');
    const n = Module._zendrak_hall_play(at, bytes.length);
    performance.measure('zendrak-hall-play', 'zendrak-hall-play');
    const runs = Array.from({ length: n }, (_, i) => ({
      score: Module._zendrak_hall_score(i), level: Module._zendrak_hall_level(i) }));
    return { runs, refusal: Module.UTF8ToString(Module._zendrak_hall_refusal()) };
  } finally {
    Module._free(at);
  }
}

// What the hall will show of the game, a line for each run, before it is sent.
function showPreview(runs) {
  sendNote.replaceChildren(runs.length === 1 ? 'The hall of fame will show: '
    : `The hall of fame will show ${runs.length} runs:`);
  runs.forEach((run, i) => {
    if (runs.length > 1) {
      sendNote.append(document.createElement('br'));
    }
    const line = document.createElement('span');
    line.className = 'hall-run';
    line.textContent = `Score ${run.score} at level ${run.level}${i < runs.length - 1 ? ';' : '.'}`;
    sendNote.append(line);
  });
  sendNote.hidden = false;
}

// The closing screen: "Send to the hall of fame" for a game with a score (own: the player's own
// game, sent with its token), once the page has played it as the hall will and found a game
// over in it.
export function offerSending(replay, own, score) {
  sendNote.hidden = true;
  offered = null;
  sendButton.hidden = true;
  const gameToken = own ? token : null;
  token = null;
  if (!servedByHall || replay.length === 0 || score === null) {
    return;
  }
  // Played once the closing screen is up, and only while it is.
  setTimeout(() => {
    if (page.state !== 'ended') {
      return;
    }
    let played;
    try {
      played = playAsTheHall(replay);
    } catch (error) { // the program stopped
      say(sendNote, 'The page could not play this game as the hall will: ' +
          `${error?.message ?? error}`);
      return;
    }
    if (played.runs.length === 0) {
      say(sendNote, / no game over in /.test(played.refusal)
        ? 'The hall of fame keeps games played to a game over (the fourth gun lost): this one ' +
          'has none, so it is not offered.'
        : `The hall of fame would refuse this game: ${played.refusal}`);
      return;
    }
    showPreview(played.runs);
    offered = { text: new TextDecoder().decode(replay), token: gameToken };
    sendButton.hidden = false;
    sendButton.disabled = false;
  }, 0);
}

sendButton.addEventListener('click', () => {
  if (!offered || sendButton.disabled) {
    return;
  }
  sendButton.disabled = true;
  performance.mark('zendrak-send');
  if (!outbox().some((g) => g.text === offered.text)) {
    keep([...outbox(), { text: offered.text, token: offered.token }]);
  }
  say(sendNote, 'Sending to the hall of fame…');
  clearTimeout(retryTimer);
  flush();
});

if (servedByHall) {
  window.addEventListener('online', () => {
    clearTimeout(retryTimer);
    wait = firstWait;
    flush();
  });
  flush(); // what waited from an earlier visit
}
