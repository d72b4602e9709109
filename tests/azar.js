// A small seeded generator of numbers in [0, 1), for tests and benchmarks that
// draw random cases: the same seed gives the same cases, so a failure can be replayed
// and runs before and after a change do the same things.

/** @param {number} semilla @returns {() => number} */
export function azar(semilla) {
  let s = semilla >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
