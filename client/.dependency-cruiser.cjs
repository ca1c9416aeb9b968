// Layers of the interface: core at the bottom, shared above it, the features on top. A feature
// reaches another only through that feature's index.ts. The root files (main.tsx, features.ts,
// testSetup.ts, appRoot.test.tsx) compose the features and may reach into them.
// Type-only imports count like any other: every cross-feature type goes through an index too.
const FEATURES = '(account|assistant|research|watchlists|workspace)';

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'no-cycles',
      severity: 'error',
      comment:
        'Modules that import each other leave their evaluation order to the bundler. Type-only links are erased and a dynamic import runs after both sides have evaluated: neither counts.',
      from: {},
      to: { circular: true, viaOnly: { dependencyTypesNot: ['type-only', 'dynamic-import'] } },
    },
    {
      name: 'core-stands-alone',
      severity: 'error',
      comment: 'core imports neither shared nor a feature: what core needs lives in core.',
      from: { path: '^core/' },
      to: { path: `^(shared|${FEATURES})/` },
    },
    {
      name: 'shared-below-features',
      severity: 'error',
      comment: 'shared is used by the features and uses none of them.',
      from: { path: '^shared/' },
      to: { path: `^${FEATURES}/` },
    },
    {
      name: 'features-meet-at-their-entries',
      severity: 'error',
      comment: "A feature imports another feature only through that feature's index.ts.",
      from: { path: `^${FEATURES}/` },
      to: { path: `^${FEATURES}/`, pathNot: ['^$1/', `^${FEATURES}/index\\.tsx?$`] },
    },
    {
      name: 'no-unresolvable',
      severity: 'error',
      from: {},
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist|browser-tests)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { exportsFields: ['exports'], conditionNames: ['import', 'require', 'node', 'default', 'types'] },
    skipAnalysisNotInRules: true,
  },
};
