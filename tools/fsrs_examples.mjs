// Prints what the reference implementation of FSRS-6 (ts-fsrs 5.x, default
// parameters) gives for the hand-made histories of the tests: the recall
// now and the due moment of each card in OverviewTest, and the weight-worst
// weights, 1 - R(t + 1 day) in millionths but at least 0.05, of
// WeightWorstTest.TheWeights. The tests hold the figures; only this script
// needs Node and the network.
//
//   npm install ts-fsrs@5 && node tools/fsrs_examples.mjs
import { FSRSAlgorithm, generatorParameters } from 'ts-fsrs';

const algorithm = new FSRSAlgorithm(generatorParameters());
const utc = (y, mo, d, h, mi = 0) => Date.UTC(y, mo - 1, d, h, mi) / 1000;

// A card's reviews, [calendar days since the review before, grade], its
// last review's start and the moment of the overview.
function card(test, name, reviews, last, now) {
  let state = null;
  for (const [days, grade] of reviews) state = algorithm.next_state(state, days, grade);
  const recall = algorithm.forgetting_curve(Math.max((now - last) / 86400, 0), state.stability);
  const due = new Date((last + state.stability * 86400) * 1000).toISOString();
  console.log(`${test} ${name}: recall ${recall} (${Math.floor(recall * 100)}%), due ${due}`);
}

// TotalsWeakestCardsAndMonths: sessions 1, 2 and 3 (a day apart where they
// were played, session 2 earlier in UTC), the overview at 2026-03-01 12:00 UTC.
{
  const now = utc(2026, 3, 1, 12);
  const s2 = utc(2026, 1, 31, 15, 30), s3 = utc(2026, 2, 10, 12);
  card('TotalsWeakestCardsAndMonths', 'き', [[0, 1], [1, 1]], s2, now);
  card('TotalsWeakestCardsAndMonths', 'か', [[0, 3], [1, 3], [9, 1]], s3, now);
  card('TotalsWeakestCardsAndMonths', 'さ', [[0, 3], [10, 3]], s3, now);
}
// WhatIsDueAndTheLowestRecall, at the same moment.
{
  const now = utc(2026, 3, 1, 12);
  const s1 = utc(2026, 2, 5, 9), s3 = utc(2026, 2, 27, 15, 30);
  const s4 = utc(2026, 3, 1, 10), s7 = utc(2026, 3, 1, 11);
  card('WhatIsDueAndTheLowestRecall', 'c0', [[0, 3], [0, 3], [0, 3]], s7, now);
  card('WhatIsDueAndTheLowestRecall', 'c1', [[0, 3], [24, 3]], s4, now);
  card('WhatIsDueAndTheLowestRecall', 'c2', [[0, 3], [1, 1]], s3, now);
  card('WhatIsDueAndTheLowestRecall', 'c3', [[0, 3]], s1, now);
}
// TheWeights: [days since the last review (never below 0), stability].
for (const [days, stability] of [[0, 2.3065], [30, 2.3065], [0.5, 0.212], [7, 10], [0, 36500]]) {
  const recall = algorithm.forgetting_curve(days + 1, stability);
  const weight = Math.round(Math.max(1 - recall, 0.05) * 1e6);
  console.log(`TheWeights: ${days} days after the review, S ${stability}: ${weight}`);
}
