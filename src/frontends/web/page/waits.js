// The game's waits, one at a time: until a moment of the page's time (ms), or for a key. A
// moment within the next frame is met at the first animation frame at or after it: the game
// then does at once everything its time line holds up to that frame (it stamps its keys with
// their times, so each key read still reads the keys pressed by its own moment) and its
// picture goes into the canvas in that same frame, when it next waits. A later moment is met
// by a timer. Giving the browser its turn and no more goes through a message: a timer set from
// a timer's callback is held back to 4 ms once such callbacks nest.
import { putPictures } from './picture.js';
import { now, whenShown } from './time.js';

const frameMs = 1000 / 60; // at the most a frame lasts on the displays of today
let waiter = null;   // { until, by: 'frame', 'timer' or 'key', timer, resolve }
let inFrame = false; // the game was woken by an animation frame and has not waited since
let frameAsked = false;

function askFrame() {
  if (!frameAsked) {
    frameAsked = true;
    requestAnimationFrame(onFrame);
  }
}
function onFrame() {
  frameAsked = false;
  if (waiter !== null && waiter.by === 'frame' && now() >= waiter.until) {
    inFrame = true;
    endWait();
    return;
  }
  putPictures();
  if (waiter !== null && waiter.by === 'frame') {
    askFrame();
  }
}

// The game drew: its picture goes in when it next waits, or at the next frame; while the page
// is hidden no frames come, so at once (what it shows when it comes back).
export function drawn() {
  if (document.hidden) {
    putPictures();
  } else if (!inFrame) {
    askFrame();
  }
}

// The game gives the browser its turn: what it drew in an animation frame goes in now.
export function settle() {
  if (inFrame) {
    inFrame = false;
    putPictures();
  }
}

// Ends the wait under way, if any, at once.
export function endWait() {
  const ended = waiter;
  if (ended !== null) {
    waiter = null;
    clearTimeout(ended.timer);
    ended.resolve();
  }
}

// A key was pressed: a wait for a key ends.
export function keyPressed() {
  if (waiter !== null && waiter.by === 'key') {
    endWait();
  }
}

// The run ended: nothing waits any more.
export function dropWait() {
  waiter = null;
}

function waitFor(until, by) {
  settle();
  return new Promise((resolve) => {
    waiter = { until, by, timer: 0, resolve };
    if (by === 'frame') {
      askFrame();
    } else if (until >= 0) {
      waiter.timer = setTimeout(() => whenShown(endWait), Math.max(0, until - now()));
    }
  });
}

const channel = new MessageChannel();
const woken = [];
channel.port1.onmessage = () => whenShown(woken.shift());
export function sleep(until) {
  const wait = until - now();
  if (wait > 0) {
    return waitFor(until, wait <= frameMs ? 'frame' : 'timer');
  }
  settle();
  return new Promise((resolve) => {
    woken.push(resolve);
    channel.port2.postMessage(0);
  });
}

// The moment of the keys pressed in this turn of the browser: all of them come at once, as far
// as the game can tell.
let pressedAt = -1;
export function keyTime() {
  if (pressedAt < 0) {
    pressedAt = now();
    queueMicrotask(() => { pressedAt = -1; });
  }
  return pressedAt;
}

// The game waiting for a key: a key press ends the wait at once; until < 0 waits for ever.
export function waitForKey(until) {
  return waitFor(until, 'key');
}
