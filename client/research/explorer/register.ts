// Puts the Explorer into the layout's left column. Its code loads when the column first shows,
// so the sign-in screens do not wait for it.
import { registerTexts } from '../../core/i18n';
import { lazyView } from '../../core/ui/LazyView';
import { setColumnContent } from '../../workspace';
import { explorerTexts } from './texts';

registerTexts('explorer', explorerTexts);
setColumnContent(
  'sidebar',
  lazyView('explorer.loading', () => import('./Explorer').then((m) => ({ default: m.Explorer }))),
);
