// The front end's layers, checked by the layers lane of scripts/test-all.sh
// (docs/architecture.md explains them). Type-only imports count like any
// other import. Test files may reach any layer (they drive a feature inside
// the assembled store) but, like everything else, join no cycle.

/** Feature folders by rank: a feature imports the platform and features of lower ranks only. */
const RANKS = [
  ['interface', 'rendering', 'liturgy', 'media', 'account', 'support'],
  ['library'],
  ['live'],
  ['output', 'remote'],
];

const FEATURES = RANKS.flat();
const TESTS = '\\.test\\.tsx?$';

const folders = (names) => `^web/(${names.join('|')})/`;

const rankRules = RANKS.flatMap((rank, i) => {
  const allowed = ['platform', ...RANKS.slice(0, i).flat()];
  return rank.map((feature) => ({
    name: `${feature}-imports-only-lower-layers`,
    comment: `${feature} may import web/platform and ${allowed.slice(1).join(', ') || 'no other feature'}, nothing else of web/`,
    severity: 'error',
    from: { path: `^web/${feature}/`, pathNot: TESTS },
    to: { path: '^web/', pathNot: folders([feature, ...allowed]) },
  }));
});

module.exports = {
  forbidden: [
    {
      name: 'no-cycle',
      comment: 'no import cycle anywhere in web/, through type-only imports neither',
      severity: 'error',
      from: { path: '^web/' },
      to: { circular: true },
    },
    {
      name: 'platform-imports-no-feature',
      comment: 'web/platform is the ground floor: it imports no feature and nothing of web/app',
      severity: 'error',
      from: { path: '^web/platform/', pathNot: TESTS },
      to: { path: '^web/', pathNot: '^web/platform/' },
    },
    ...rankRules,
    {
      name: 'every-folder-has-a-layer',
      comment: 'a new folder of web/ gets its place in RANKS (or is the platform or the app) before it is used',
      severity: 'error',
      from: { path: '^web/' },
      to: { path: '^web/[^/]+/', pathNot: [folders(['platform', 'app', 'public', ...FEATURES])] },
    },
    {
      name: 'every-folder-has-a-layer',
      comment: 'a folder of web/ with no place in RANKS imports nothing of web/ until it has one',
      severity: 'error',
      from: { path: '^web/[^/]+/', pathNot: [folders(['platform', 'app', 'public', ...FEATURES])] },
      to: { path: '^web/' },
    },
  ],
  options: {
    includeOnly: '^web/',
    exclude: { path: '^web/public/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    doNotFollow: { path: 'node_modules' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.mjs', '.js', '.json'] },
  },
};
