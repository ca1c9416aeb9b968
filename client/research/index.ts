// What other features may use of research: the asset tab's view, loaded when first shown, and
// the memo that keeps a section request made before that view arrives.
export { installFocusMemo } from './asset/focus';
export const loadAssetView = () => import('./asset/AssetView');
