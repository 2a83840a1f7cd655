// The arithmetic of the sequential test against figures worked out by hand
// (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scoreOfElo, sprtBounds, llrPentanomial, llrTrinomial, sprtVerdict } from './sprt.mjs';

const near = (got, want, what) => assert.ok(Math.abs(got - want) < 1e-6, `${what}: ${got}, not ${want}`);

test('Bounds_And_Expected_Scores', () => {
  // log(beta / (1 - alpha)) and log((1 - beta) / alpha).
  for (const r of [
    { alpha: 0.05, beta: 0.05, lower: -Math.log(19), upper: Math.log(19) },
    { alpha: 0.05, beta: 0.1, lower: Math.log(0.1 / 0.95), upper: Math.log(18) },
  ]) {
    const b = sprtBounds(r.alpha, r.beta);
    near(b.lower, r.lower, `lower at ${r.alpha}, ${r.beta}`);
    near(b.upper, r.upper, `upper at ${r.alpha}, ${r.beta}`);
  }
  for (const [elo, score] of [[0, 0.5], [400, 10 / 11], [-400, 1 / 11], [20, 1 / (1 + 10 ** -0.05)]]) {
    near(scoreOfElo(elo), score, `score of ${elo} Elo`);
  }
});

test('Log_Likelihood_Ratio_Of_Known_Results', () => {
  // 60 wins, 20 draws, 20 losses: mean 0.7, variance of one game 0.16;
  // s0 = 0.5, s1 = 0.5143868 (10 Elo): 100 (s1 - s0) (1.4 - s0 - s1) / 0.32.
  near(llrTrinomial(20, 20, 60, 0, 10), 1.7337133, 'trinomial 60/20/20, 0 to 10');
  // 8 pairs, 2 of 1 point and 6 of 3/2: mean 0.6875, variance 0.01171875;
  // s1 = 0.5287505 (20 Elo): 8 (s1 - s0) (1.375 - s0 - s1) / 0.0234375.
  near(llrPentanomial([0, 0, 2, 6, 0], 0, 20), 3.3979278, 'pentanomial 0 0 2 6 0, 0 to 20');
  // 50 pairs, 26.5 of 50 points: mean 0.53, variance 0.0666; s1 = 0.5071955.
  near(llrPentanomial([3, 10, 20, 12, 5], 0, 5), 0.1426185, 'pentanomial 3 10 20 12 5, 0 to 5');
  near(llrPentanomial([3, 10, 20, 12, 5], -1.75, 0.25), 0.0671568, 'pentanomial 3 10 20 12 5, -1.75 to 0.25');
  // The other engine's view: the results and the hypotheses mirrored, the
  // ratio negated.
  near(llrPentanomial([5, 12, 20, 10, 3], -5, 0), -0.1426185, 'mirrored');
  // Without a spread of results nothing can be told.
  assert.equal(llrPentanomial([0, 0, 0, 0, 0], 0, 5), 0);
  assert.equal(llrPentanomial([0, 0, 9, 0, 0], 0, 5), 0);
  assert.equal(llrTrinomial(0, 0, 7, 0, 5), 0);
});

test('Verdict_At_The_Bounds', () => {
  const b = sprtBounds(0.05, 0.05);
  assert.equal(sprtVerdict(b.upper, b), 'H1');
  assert.equal(sprtVerdict(b.lower, b), 'H0');
  assert.equal(sprtVerdict(b.upper - 1e-9, b), null);
  assert.equal(sprtVerdict(b.lower + 1e-9, b), null);
  assert.equal(sprtVerdict(0, b), null);
});
