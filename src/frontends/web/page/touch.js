// On a touch screen, the keys as buttons. They show at the first touch (or at once on a screen
// that has no other pointer) and hide while a keyboard or a gamepad is in use. Which buttons
// show follows what the game waits for (console/Prompt.h), by the module's table of buttons:
// a button shows where it gives a key.
import { buttonId, buttonKey, forTheGame, keyLike, modifierKeys, pressKey } from './keys.js';
import { startAudio } from './sound.js';
import { page } from './state.js';

const canvas = document.getElementById('canvas');
const screenBox = document.getElementById('screen');
const nameInput = document.getElementById('name');
const confirmPanel = document.getElementById('confirm');
const lineForm = document.getElementById('line');
const lineSentinel = ' '; // what the name's input holds between keys
export const noPrompt = -1; // until the game first reads a key
export let currentPrompt = noPrompt;
let touchingNow = false;
const touchOnly = [...document.querySelectorAll('.touch')];
const buttonSets = [document.getElementById('moves'), ...document.querySelectorAll('.keyset')];

export function showControls() {
  const shown = touchingNow && page.state === 'playing';
  touchOnly.forEach((element) => { element.hidden = !shown; });
  for (const set of buttonSets) {
    let any = false;
    for (const button of set.querySelectorAll('[data-button]')) {
      button.hidden = !shown || buttonKey(button.dataset.button, currentPrompt) === '';
      any ||= !button.hidden;
    }
    set.hidden = !any;
  }
  const typing = shown && !lineForm.hidden;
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
// What the game waits for now: a prompt's number (console/Prompt.h), or noPrompt.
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

// A button of the touch screen or a gamepad, by its name: "End the game?" takes it first (a
// button asks, and while it asks, answers it or gives nothing), otherwise it gives its key at
// the prompt up, if any.
export function pressButton(name) {
  if (page.state !== 'playing') {
    return;
  }
  const taken = Module._zendrak_end_question(buttonId(name));
  confirmPanel.hidden = Module._zendrak_end_asked() === 0;
  const key = taken === 0 ? buttonKey(name, currentPrompt) : taken === 2 ? 'Escape' : '';
  if (key !== '') {
    pressKey(keyLike('', key, true));
  }
}

// A button sends its key at the press, not at the release; a click from anything but a
// pointer (the keyboard, a screen reader) sends it too. The name's Enter is the form's.
for (const button of document.querySelectorAll('button[data-button]:not([type="submit"])')) {
  const name = button.dataset.button;
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault(); // the name's input keeps the focus, and the phone its keyboard
    pressButton(name);
  });
  button.addEventListener('click', (event) => {
    if (event.detail === 0) {
      pressButton(name);
    }
  });
}
// A tap on the picture is any key where the game waits for any key.
screenBox.addEventListener('pointerdown', (event) => {
  if (event.target === canvas) {
    pressButton('touch-picture');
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
lineForm.addEventListener('submit', (event) => {
  event.preventDefault();
  pressButton('touch-enter');
});
