// Writes tests/qe6/model/fsrs_golden.inc: the memory states that the reference
// implementation of FSRS-6 (ts-fsrs 5.x, with its default parameters and
// short-term stability on) gives for a handful of review sequences, and a
// few recall values. The C++ model is tested against them.
//
//   npm install ts-fsrs@5 && node tools/fsrs_golden.mjs > tests/qe6/model/fsrs_golden.inc
//
// Only this script needs Node and the network; the tests read the table.
import { FSRSAlgorithm, generatorParameters } from 'ts-fsrs';
import { readFileSync } from 'fs';
import { createRequire } from 'module';

// The version of the package that is installed, for the table's header.
const main = createRequire(import.meta.url).resolve('ts-fsrs');
const version = JSON.parse(
    readFileSync(main.replace(/dist[/][^/]*$/, 'package.json'), 'utf8')).version;
const algorithm = new FSRSAlgorithm(generatorParameters());

// Each sequence: [days since the review before, grade] from a new card.
const sequences = {
  'first review wrong': [[0, 1]],
  'first review right': [[0, 3]],
  'same-day repeats': [[0, 3], [0, 3], [0, 1], [0, 3]],
  'a lapse after a long gap': [[0, 3], [1, 3], [3, 3], [10, 3], [60, 1], [1, 3], [0, 3]],
  'wrong again and again': [[0, 1], [0, 1], [0, 1], [0, 1], [0, 1], [0, 1], [1, 1]],
  'right for decades': Array.from({ length: 16 }, (_, i) => [i === 0 ? 0 : 3000, 3]),
  'right for decades, then wrong': [...Array.from({ length: 16 }, (_, i) => [i === 0 ? 0 : 3000, 3]), [4000, 1]],
  'every grade': [[0, 2], [2, 4], [5, 2], [0, 4], [30, 1]],
};

const num = (x) => x.toPrecision(17);
console.log(`// Made by tools/fsrs_golden.mjs from ts-fsrs ${version}. Do not edit.`);
console.log('// {sequence, step, days, grade, difficulty, stability}');
console.log('const GoldenStep kGoldenSteps[] = {');
for (const [name, steps] of Object.entries(sequences)) {
  let state = null;
  steps.forEach(([t, g], i) => {
    state = algorithm.next_state(state, t, g);
    console.log(`    {"${name}", ${i}, ${t}, ${g}, ${num(state.difficulty)}, ${num(state.stability)}},`);
  });
}
console.log('};');
console.log('// {days, stability, recall}');
console.log('const GoldenRecall kGoldenRecalls[] = {');
for (const [t, s] of [[0, 1], [1, 1], [1, 0.212], [2.5, 3.2], [30, 3.2], [365, 36500], [36500, 0.001], [0.25, 10]]) {
  console.log(`    {${t}, ${s}, ${num(algorithm.forgetting_curve(t, s))}},`);
}
console.log('};');
