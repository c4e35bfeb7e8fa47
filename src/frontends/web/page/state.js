// What the page's modules share: where the page is (loading, ready: the start screen, playing,
// ended: the closing screen), and how a game starts from the start or closing screen (the
// app's play, set once the app is there).
export const page = { state: 'loading', play: () => {} };
