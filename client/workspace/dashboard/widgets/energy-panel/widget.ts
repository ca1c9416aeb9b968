import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'energy-panel',
  title: { en: 'Energy Panel — WPSR + NatGas + Spots' },
  short: { en: 'Energy', es: 'Energía' },
  at: [0, 56],
  size: [12, 8],
  min: [6, 8],
  refresh: every(300),
  innerFrames: { 'energy-panel': 'Energy Panel' },
});
