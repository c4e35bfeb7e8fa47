// What the game waits for, in words, for a screen reader: a polite live region, out of sight
// but in the accessibility tree, says it at each prompt (console/Prompt.h), with the score and
// the level at the level pause and at the game over.
const region = document.getElementById('announce');

// The game's score and level now, from the module.
const standing = () => `score ${Module._zendrak_score()}, level ${Module._zendrak_level()}`;

// Each prompt's words, by its number; play says nothing.
const words = [
  () => '',
  () => 'Press any key to go on',
  () => 'Choose the speed: A to I; on a present-day computer, I',
  () => 'Type your name',
  () => (Module._zendrak_game_over()
    ? `Game over: ${standing()}. Press C to go on` : 'Gun lost: press C to go on'),
  () => `Level pause: ${standing()}. Any key plays, S shows the champions, F1 the help`,
  () => 'Help page: any key turns it',
  () => 'The champions table: any key goes on',
  () => 'The game failed: any key ends it',
];

// The words for prompt which (or none for a number that has none), said once per prompt.
export function announce(which) {
  const say = words[which];
  region.textContent = say ? say() : '';
}
