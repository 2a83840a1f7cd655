// The sequential probability ratio test of a match: are the results
// likelier under "the first engine is elo1 stronger" (H1) than under "it is
// elo0 stronger" (H0)?  Elo is the logistic one that the driver prints,
// -400 log10(1/s - 1) of the expected score s.  The log-likelihood ratio is
// the generalised SPRT's normal approximation: with the mean score x and
// the variance v of one observation over n observations,
//   LLR = n (s1 - s0) (2 x - s0 - s1) / (2 v),
// s0 and s1 the expected scores at elo0 and elo1.  An observation is a pair
// of games from one opening with the colours swapped (pentanomial: the pair
// scores 0, 1/2, 1, 3/2 or 2 points, taken as 0 to 1), or one game
// (trinomial: loss, draw, win).  The test stops when the ratio leaves
// (log(beta / (1 - alpha)), log((1 - beta) / alpha)): below, H0 is
// accepted; above, H1.

// The expected score of an Elo difference.
export function scoreOfElo(elo) {
  return 1 / (1 + 10 ** (-elo / 400));
}

// The bounds of the log-likelihood ratio for the error rates alpha (a false
// H1) and beta (a false H0).
export function sprtBounds(alpha, beta) {
  return { lower: Math.log(beta / (1 - alpha)), upper: Math.log((1 - beta) / alpha) };
}

// The log-likelihood ratio of counts[i] observations of score scores[i]
// (each from 0 to 1).  Without a spread of results (no observation, or
// all of one score) nothing can be told: 0.
export function llrOfCounts(counts, scores, elo0, elo1) {
  const n = counts.reduce((a, b) => a + b, 0);
  if (n === 0) return 0;
  const mean = counts.reduce((a, c, i) => a + c * scores[i], 0) / n;
  const variance = counts.reduce((a, c, i) => a + c * (scores[i] - mean) ** 2, 0) / n;
  if (variance <= 0) return 0;
  const s0 = scoreOfElo(elo0), s1 = scoreOfElo(elo1);
  return (n * (s1 - s0) * (2 * mean - s0 - s1)) / (2 * variance);
}

// Pairs that scored 0, 1/2, 1, 3/2 and 2 points for the first engine.
export const PentanomialScores = [0, 0.25, 0.5, 0.75, 1];
export function llrPentanomial(pairs, elo0, elo1) {
  return llrOfCounts(pairs, PentanomialScores, elo0, elo1);
}

// Losses, draws and wins of the first engine.
export const TrinomialScores = [0, 0.5, 1];
export function llrTrinomial(losses, draws, wins, elo0, elo1) {
  return llrOfCounts([losses, draws, wins], TrinomialScores, elo0, elo1);
}

// "H1" or "H0" once the ratio has left the bounds, null before.
export function sprtVerdict(llr, bounds) {
  if (llr >= bounds.upper) return 'H1';
  if (llr <= bounds.lower) return 'H0';
  return null;
}
