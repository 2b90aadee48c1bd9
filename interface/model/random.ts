// The one secure random source of the interface: the platform's cryptographic generator.
// Never Math.random: uids name files and link entries, so collisions must be out of reach.

export function randomBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count);
  globalThis.crypto.getRandomValues(bytes);
  return bytes;
}
