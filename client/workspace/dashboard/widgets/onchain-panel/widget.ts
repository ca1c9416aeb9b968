import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'onchain-panel',
  title: { en: 'On-Chain — TVL · Revenue · Gas · Stablecoins' },
  short: { en: 'On-chain', es: 'On-chain' },
  at: [0, 64],
  size: [12, 12],
  min: [6, 10],
  refresh: every(60),
  aiMenu: 'crypto',
  innerFrames: { 'onchain-panel': 'On-Chain Panel' },
});
