// Unit tests render feature views without the frame's registration modules: give them every
// feature's texts the way the running app has them.
import { registerTexts } from './core/i18n';
import { accountTexts } from './account/texts';
import { assistantTexts } from './assistant/texts';
import { paletteTexts } from './assistant/palette/texts';
import { activityTexts } from './assistant/activity/texts';

registerTexts('account', accountTexts);
registerTexts('assistant', assistantTexts);
registerTexts('palette', paletteTexts);
registerTexts('activity', activityTexts);
