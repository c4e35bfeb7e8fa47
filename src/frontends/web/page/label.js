// The line over the picture that says whose keys play while a replay or the demo plays, so
// that neither looks like play: the replay's, with the player's Esc, or from where they ran out
// the player's own.
const line = document.getElementById('replay-label');

export const labels = {
  demo: 'Demo: a recorded game',
  replay: 'Replay: keys other than Esc are ignored',
  handedOver: 'The replay has run out: your keys play from here',
  none: '',
};

export function label(text) {
  line.textContent = text;
  line.hidden = text === '';
}
