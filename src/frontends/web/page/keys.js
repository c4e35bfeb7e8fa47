// Keys. Every key, from the keyboard, a button on the screen, the name's text input or a
// gamepad, is a keyboard event or an object like one ({code, key, ctrlKey, altKey, shiftKey})
// handed to pressKey. The game maps each key to its own code; what it claims the browser must
// not act on (F1 opens no help, the arrows and space scroll nothing).
import { startAudio } from './sound.js';
import { page } from './state.js';
import { keyPressed } from './waits.js';

const nameInput = document.getElementById('name');
let keyText = 0; // a buffer in the game's memory for the key's name
const keyTextBytes = 64;

function modifiers(event) {
  const altGr = event.getModifierState ? event.getModifierState('AltGraph') : false;
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGr ? 2 : 0) |
         (event.altKey && !altGr ? 4 : 0) | (event.metaKey ? 8 : 0);
}
export const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock',
                                     'NumLock', 'ScrollLock', 'Fn', 'OS', 'Dead', 'Process',
                                     'Unidentified']);

// Hands a key to the game; answers whether the game took it.
export function pressKey(event) {
  if (page.state === 'ready') {
    // Any key starts, but the browser's own (reload, full screen, its tools) stay its own.
    if (!event.ctrlKey && !event.metaKey && !event.altKey && event.key !== 'Tab' &&
        !/^F\d+$/.test(event.key)) {
      page.play();
      return true;
    }
    return false;
  }
  if (page.state !== 'playing') {
    return false;
  }
  startAudio();
  if (keyText === 0) {
    keyText = Module._malloc(keyTextBytes);
  }
  Module.stringToUTF8(event.key, keyText, keyTextBytes);
  const claimed = Module._zendrak_key(keyText, modifiers(event)) !== 0;
  keyPressed();
  return claimed;
}

export const keyLike = (code, key) => ({ code, key, ctrlKey: false, altKey: false,
                                         shiftKey: false, metaKey: false });

// Whether a key from the keyboard goes to the game: not while the name's input has it, nor
// halfway through a composed character, nor a modifier alone.
export const forTheGame = (event) => event.target !== nameInput && !event.isComposing &&
                                     !modifierKeys.has(event.key);

window.addEventListener('keydown', (event) => {
  if (forTheGame(event) && pressKey(event)) {
    event.preventDefault();
  }
});
