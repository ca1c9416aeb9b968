import { defineWidget } from '../define';

export default defineWidget({
  id: 'tv-widgets',
  title: { en: 'TradingView' },
  short: { en: 'Charts', es: 'Gráficos' },
  at: [0, 25],
  size: [8, 11],
  min: [4, 8],
  refresh: { kind: 'custom', note: 'sector heatmap 30 s, crypto heatmap 60 s' },
  transparent: true,
  aiMenu: 'heatmap',
  innerFrames: { sectorHeatmap: 'Sector Heatmap', cryptoHeatmap: 'Crypto Heatmap' },
});
