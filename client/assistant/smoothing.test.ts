import { describe, expect, it } from 'vitest';
import { revealRate, revealStep, type RevealState } from './smoothing';

describe('revealRate', () => {
  it.each([
    [0, true, 55],
    [100, true, 55 + 350],
    [2000, true, 55 + 35 * Math.sqrt(2000)],
    [30000, true, 20000],
    [10, false, 1000],
    [3000, false, 10000],
  ])('backlog %d streaming=%s', (backlog, streaming, want) => {
    expect(revealRate(backlog, streaming)).toBeCloseTo(want, 6);
  });
});

function run(target: number, ms: number, frame: number, streaming: boolean, start: RevealState = { shown: 0, carry: 0 }) {
  let s = start;
  for (let t = 0; t < ms; t += frame) s = revealStep(s, target, frame, streaming);
  return s.shown;
}

describe('revealStep', () => {
  it('reveals a 2000-character jump at about 1600 per second, never at once', () => {
    const first = revealStep({ shown: 0, carry: 0 }, 2000, 16, true).shown;
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(40);
    const afterHalfSecond = run(2000, 500, 16, true);
    expect(afterHalfSecond).toBeGreaterThan(600);
    expect(afterHalfSecond).toBeLessThan(900);
  });

  it('caps a slow backlog at 3 characters a frame while streaming and carries fractions', () => {
    expect(revealStep({ shown: 0, carry: 0 }, 50, 100, true).shown).toBe(3);
    // 55 + 35*sqrt(5) = 133 chars/s; a 4 ms frame gives 0.53 chars, the next carries it over
    const a = revealStep({ shown: 0, carry: 0 }, 5, 4, true);
    expect(a.shown).toBe(0);
    expect(revealStep(a, 5, 4, true).shown).toBe(1);
  });

  it('counts at most 100 ms of a long frame', () => {
    expect(revealStep({ shown: 0, carry: 0 }, 100000, 5000, true).shown).toBe(Math.floor((100000 / 1.5) * 0.1));
  });

  it('finishes quickly once the stream has ended', () => {
    expect(run(1000, 300, 16, false)).toBeGreaterThan(500);
    expect(run(1000, 800, 16, false)).toBe(1000);
  });

  it('restarts when the text shrinks while streaming, shows all otherwise', () => {
    expect(revealStep({ shown: 50, carry: 0.5 }, 20, 16, true)).toEqual({ shown: 0, carry: 0 });
    expect(revealStep({ shown: 50, carry: 0 }, 20, 16, false).shown).toBe(20);
  });
});
