import { defineWidget } from '../define';

export default defineWidget({
  id: 'insider-activity',
  title: { en: 'Insider Activity — Cluster Detection' },
  short: { en: 'Insiders', es: 'Insiders' },
  at: [6, 76],
  size: [6, 8],
  min: [3, 6],
  refresh: { kind: 'custom', note: 'on symbol change' },
  aiMenu: 'insider-flow',
});
