// On a touch screen, the keys as buttons. They show at the first touch (or at once on a screen
// that has no other pointer) and hide while a keyboard or a gamepad is in use. Which buttons
// show follows what the game waits for (PagePorts.h's Prompt).
import { forTheGame, keyLike, modifierKeys, pressKey } from './keys.js';
import { startAudio } from './sound.js';
import { page } from './state.js';

const canvas = document.getElementById('canvas');
const screenBox = document.getElementById('screen');
const nameInput = document.getElementById('name');
const confirmPanel = document.getElementById('confirm');
const lineSentinel = ' '; // what the name's input holds between keys
export const prompts = { none: -1, play: 0, anyKey: 1, speed: 2, line: 3, continue: 4, pause: 5 };
export let currentPrompt = prompts.none; // until the game first reads a key
let touchingNow = false;
const touchOnly = [...document.querySelectorAll('.touch')];

export function showControls() {
  const shown = touchingNow && page.state === 'playing';
  touchOnly.forEach((element) => { element.hidden = !shown; });
  document.getElementById('moves').hidden = !shown || currentPrompt !== prompts.play;
  for (const set of document.querySelectorAll('.keyset')) {
    set.hidden = Number(set.dataset.prompt) !== currentPrompt;
  }
  const typing = shown && currentPrompt === prompts.line;
  if (typing && document.activeElement !== nameInput) {
    nameInput.value = lineSentinel;
    nameInput.focus({ preventScroll: true });
  } else if (!typing && document.activeElement === nameInput) {
    nameInput.blur();
  }
}
export function touching(on) {
  if (on !== touchingNow) {
    touchingNow = on;
    document.body.classList.toggle('touching', on);
    showControls();
  }
}
export const isTouching = () => touchingNow;
// What the game waits for now: one of prompts.
export function prompt(which) {
  currentPrompt = which;
  showControls();
}
window.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'touch' || event.pointerType === 'pen') {
    touching(true);
  }
  startAudio();
}, { capture: true });
// A key from the keyboard hides the buttons before it goes to the game.
window.addEventListener('keydown', (event) => {
  if (event.isTrusted && forTheGame(event)) {
    touching(false);
  }
}, { capture: true });
touching(window.matchMedia('(pointer: coarse)').matches &&
          !window.matchMedia('(any-pointer: fine)').matches);

// A button sends its key at the press, not at the release; a click from anything but a
// pointer (the keyboard, a screen reader) sends it too.
for (const button of document.querySelectorAll('button[data-key]')) {
  const key = keyLike(button.dataset.code, button.dataset.key);
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault(); // the name's input keeps the focus, and the phone its keyboard
    pressKey(key);
  });
  button.addEventListener('click', (event) => {
    if (event.detail === 0) {
      pressKey(key);
    }
  });
}
// A tap on the picture is any key where the game waits for any key.
screenBox.addEventListener('pointerdown', (event) => {
  if (page.state === 'playing' && event.target === canvas &&
      (currentPrompt === prompts.anyKey || currentPrompt === prompts.pause)) {
    pressKey(keyLike('Space', ' '));
  }
});

// The name through the phone's own keyboard: the input holds one space, so that even
// Backspace on an empty name changes it; what was typed after it goes to the game's line
// editor a character at a time (the game maps them to code page 437), and it is put back.
nameInput.addEventListener('input', (event) => {
  if (event.isComposing) {
    return;
  }
  const text = nameInput.value;
  if (text.startsWith(lineSentinel)) {
    for (const character of text.slice(lineSentinel.length)) {
      pressKey(keyLike('', character));
    }
  } else {
    pressKey(keyLike('Backspace', 'Backspace'));
  }
  nameInput.value = lineSentinel;
});
nameInput.addEventListener('compositionend', () => nameInput.dispatchEvent(new Event('input')));
nameInput.addEventListener('keydown', (event) => {
  // Characters and Backspace come as input; the rest (Esc, the arrows, Home, End) as keys.
  if (!event.isComposing && event.key.length > 1 && event.key !== 'Backspace' &&
      event.key !== 'Enter' && !modifierKeys.has(event.key) && pressKey(event)) {
    event.preventDefault();
  }
});
document.getElementById('line').addEventListener('submit', (event) => {
  event.preventDefault();
  pressKey(keyLike('Enter', 'Enter'));
});

// Esc ends the program, so a button or a gamepad asks first.
export function askToEnd() {
  if (page.state === 'playing') {
    confirmPanel.hidden = false;
  }
}
export const asking = () => !confirmPanel.hidden;
export function answerEnd(end) {
  if (!confirmPanel.hidden) {
    confirmPanel.hidden = true;
    if (end) {
      pressKey(keyLike('Escape', 'Escape'));
    }
  }
}
document.getElementById('escape').addEventListener('click', askToEnd);
document.getElementById('confirm-end').addEventListener('click', () => answerEnd(true));
document.getElementById('confirm-back').addEventListener('click', () => answerEnd(false));
