// The entry's first module: steps 1-2 of the start-up, and the stored session's read, which then
// runs while the rest of the interface's code (the view library above all) is still evaluating.
import { runEarlyStartup } from '../start';
import { installSessionWiring } from './session';

performance.mark?.('veko:entry');
runEarlyStartup();
installSessionWiring();
