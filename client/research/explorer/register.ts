// Puts the Explorer into the layout's left column.
import { registerTexts } from '../../core/i18n';
import { setColumnContent } from '../../workspace/columns';
import { Explorer } from './Explorer';
import { explorerTexts } from './texts';

registerTexts('explorer', explorerTexts);
setColumnContent('sidebar', Explorer);
