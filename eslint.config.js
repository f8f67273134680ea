// ESLint, run by the layers lane of scripts/test-all.sh (`npm run lint`) as its
// third check beside tsc and dependency-cruiser. It holds one rule: the store's
// state is never cast to another type. A cast lets a call reach a member the
// store does not have, so a control can look wired to a feature that does not
// exist; without the cast, tsc refuses such a call. The selectors read the
// syntax only, so they know the store's state by how it is fetched: a call of
// some store's getState(), a call with no arguments of a plain function (a
// slice's get(), or getState kept under another name), or a variable or selector
// parameter named `s` or `state`, the names this code gives it. Comments in the
// code cannot switch the rule off.
import tsParser from '@typescript-eslint/parser';

const CAST = ':matches(TSAsExpression, TSTypeAssertion)';

export const STATE_CAST_MESSAGE =
  "the store's state is not cast to another type: call only the members its type has, and leave out what the store lacks";

export const STATE_CAST_SELECTORS = [
  `${CAST} > CallExpression.expression[callee.property.name='getState']`,
  `${CAST} > CallExpression.expression[callee.type='Identifier'][arguments.length=0]`,
  `${CAST} > Identifier.expression[name=/^(s|state)$/]`,
];

export default [
  { ignores: ['web/public/**', 'web/platform/generated/**'] },
  {
    files: ['web/**/*.{ts,tsx}'],
    languageOptions: { parser: tsParser },
    linterOptions: { noInlineConfig: true },
    rules: {
      'no-restricted-syntax': ['error', ...STATE_CAST_SELECTORS.map((selector) => ({ selector, message: STATE_CAST_MESSAGE }))],
    },
  },
];
