// Lint for the interface: the TypeScript rules, the rules of hooks, and the layer boundaries
// (also held by dependency-cruiser, see .dependency-cruiser.cjs; the lint names the line).
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

const FEATURES = ['account', 'assistant', 'research', 'watchlists', 'workspace'];

/** An import that climbs out of the folder and enters one of `folders`. */
const into = (folders, deep) => `^(\\.\\./)+(${folders.join('|')})${deep ? '/.+' : '(/|$)'}`;

const boundary = (files, patterns) => ({
  files,
  rules: { 'no-restricted-imports': ['error', { patterns }] },
});

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/', 'browser-tests/'] },
  js.configs.recommended,
  { files: ['**/*.cjs'], languageOptions: { sourceType: 'commonjs', globals: { module: 'writable', require: 'readonly' } } },
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // The compiler already refuses unknown names, and knows the DOM and Node globals.
      'no-undef': 'off',
      // A leading underscore marks a parameter or element kept for its position.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_', ignoreRestSiblings: true, caughtErrors: 'none' },
      ],
    },
  },
  boundary(['core/**'], [{ regex: into(['shared', ...FEATURES], false), message: 'core imports neither shared nor a feature: what core needs lives in core.' }]),
  boundary(['shared/**'], [{ regex: into(FEATURES, false), message: 'shared is used by the features and uses none of them.' }]),
  // Type-only imports are held to the same rule: cross-feature types go through the index too.
  ...FEATURES.map((feature) =>
    boundary(
      [`${feature}/**`],
      [
        {
          regex: into(
            FEATURES.filter((f) => f !== feature),
            true,
          ),
          message: "Another feature is reached only through its index.ts (import the folder itself).",
        },
      ],
    ),
  ),
);
