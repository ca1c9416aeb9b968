import { defineWidget } from '../define';

export default defineWidget({
  id: 'quick-compare',
  title: { en: 'Quick Compare' },
  short: { en: 'Compare', es: 'Comparar' },
  at: [0, 84],
  size: [6, 8],
  min: [4, 6],
  refresh: { kind: 'custom', note: 'on basket or window change; answers reused 60 s' },
  aiMenu: 'quick-compare',
});
