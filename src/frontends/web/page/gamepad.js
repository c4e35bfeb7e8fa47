// Gamepads (the standard mapping): the D-pad or the left stick left and right moves the gun,
// down stops it; A fires, X shields, Y drops a stealth bomb; Start is any key, and C after a
// lost gun; Back is Esc, asked first. Pads are read at each frame while one is connected; one
// plugged in later is picked up, one pulled out is forgotten.
import { keyLike, pressKey } from './keys.js';
import { page } from './state.js';
import { answerEnd, askToEnd, asking, currentPrompt, prompts, touching } from './touch.js';

const padsBefore = new Map(); // a pad's index: what it held at the last frame
let padsRead = false;
function held(pad) {
  const button = (i) => Boolean(pad.buttons[i] && (pad.buttons[i].pressed ||
                                                   pad.buttons[i].value > 0.5));
  const x = pad.axes[0] ?? 0;
  const y = pad.axes[1] ?? 0;
  return { left: button(14) || x < -0.5, right: button(15) || x > 0.5,
           down: button(13) || y > 0.5, a: button(0), b: button(1), x: button(2),
           y: button(3), back: button(8), start: button(9) };
}
const padKeys = { left: keyLike('ArrowLeft', 'ArrowLeft'),
                  right: keyLike('ArrowRight', 'ArrowRight'),
                  down: keyLike('ArrowDown', 'ArrowDown'), a: keyLike('Space', ' '),
                  x: keyLike('KeyS', 's'), y: keyLike('KeyB', 'b') };
function startKey() {
  switch (currentPrompt) {
    case prompts.none:
    case prompts.play: return null;
    case prompts.speed: return keyLike('KeyI', 'i'); // the speed of a present-day machine
    case prompts.line: return keyLike('Enter', 'Enter');
    case prompts.continue: return keyLike('KeyC', 'c');
    default: return keyLike('Space', ' ');
  }
}
function padPressed(what) {
  touching(false);
  if (asking()) {
    if (what === 'a' || what === 'b' || what === 'back') {
      answerEnd(what === 'a');
    }
    return;
  }
  if (page.state !== 'playing') {
    if ((what === 'start' || what === 'a') && (page.state === 'ready' || page.state === 'ended')) {
      page.play();
    }
    return;
  }
  if (what === 'back') {
    askToEnd();
    return;
  }
  const key = what === 'start' ? startKey() : padKeys[what];
  if (key) {
    pressKey(key);
  }
}
function readPads() {
  const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter(Boolean) : [];
  for (const pad of pads) {
    const now = held(pad);
    const before = padsBefore.get(pad.index) ?? {}; // a new pad: the press that woke it counts
    padsBefore.set(pad.index, now);
    for (const what of Object.keys(now)) {
      if (now[what] && !before[what]) {
        padPressed(what);
      }
    }
  }
  padsRead = pads.length > 0;
  if (padsRead) {
    requestAnimationFrame(readPads);
  }
}
function readPadsFromNow() {
  if (!padsRead) {
    padsRead = true;
    requestAnimationFrame(readPads);
  }
}
window.addEventListener('gamepadconnected', readPadsFromNow);
window.addEventListener('gamepaddisconnected', (event) => padsBefore.delete(event.gamepad.index));
if (navigator.getGamepads && [...navigator.getGamepads()].some(Boolean)) {
  readPadsFromNow();
}
