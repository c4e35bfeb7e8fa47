// Keys. Every key, from the keyboard, a button on the screen, the name's text input or a
// gamepad, is a keyboard event or an object like one ({code, key, ctrlKey, altKey, shiftKey,
// button}) handed to pressKey. The game maps each key to its own code; what it claims the browser must
// not act on (F1 opens no help, the arrows and space scroll nothing).
import { startAudio } from './sound.js';
import { page } from './state.js';
import { keyPressed } from './waits.js';

const nameInput = document.getElementById('name');
let keyText = 0; // a buffer in the game's memory for a key's or a button's name
const keyTextBytes = 64;
// The text in the game's memory, for a call into it.
function inModule(text) {
  if (keyText === 0) {
    keyText = Module._malloc(keyTextBytes);
  }
  Module.stringToUTF8(text, keyText, keyTextBytes);
  return keyText;
}

// The modifiers' bits of frontends/web/KeyMap.h, and 16 for a button's key.
function modifiers(event) {
  const altGr = event.getModifierState ? event.getModifierState('AltGraph') : false;
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGr ? 2 : 0) |
         (event.altKey && !altGr ? 4 : 0) | (event.metaKey ? 8 : 0) | (event.button ? 16 : 0);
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
  const claimed = Module._zendrak_key(inModule(event.key), modifiers(event)) !== 0;
  keyPressed();
  return claimed;
}

// button: a button's key, the game's own, which the player's keys leave as it is.
export const keyLike = (code, key, button = false) => ({ code, key, ctrlKey: false,
                                                         altKey: false, shiftKey: false,
                                                         metaKey: false, button });

// The buttons of a touch screen and a gamepad, by their names in the module's table of buttons
// (console/Buttons.h: "touch-fire", "pad-start"), which says what each gives at each prompt.
const buttonIds = new Map();
export function buttonId(name) {
  if (!buttonIds.has(name)) {
    buttonIds.set(name, Module._zendrak_button_named(inModule(name)));
  }
  return buttonIds.get(name);
}
// The key a button gives at a prompt, as a key's name for pressKey, or '' where it gives none.
export function buttonKey(name, prompt) {
  const id = prompt < 0 ? -1 : buttonId(name);
  return id < 0 ? '' : Module.UTF8ToString(Module._zendrak_button_key(id, prompt));
}

// Whether a key from the keyboard goes to the game: not while the name's input has it, nor
// halfway through a composed character, nor a modifier alone, nor in the settings panel.
export const forTheGame = (event) => event.target !== nameInput && !event.isComposing &&
                                     !modifierKeys.has(event.key) &&
                                     !document.getElementById('settings').open;

window.addEventListener('keydown', (event) => {
  if (forTheGame(event) && pressKey(event)) {
    event.preventDefault();
  }
});
