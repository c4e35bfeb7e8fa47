// The hall of fame, when a hall serves the page (at /play/): a run of its table watched by its
// link (#run=ID), and the page's games sent to it. A page served alone shows nothing of it.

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
