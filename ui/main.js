// Entry of the interface script.
import { iniciar } from "./interaction/ventana.js";

iniciar();
