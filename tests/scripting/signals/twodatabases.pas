// Two databases with a message of the same name: the first one loaded is
// used, and a literal name of it says so.
// databases: signals.dbc other.dbc
procedure OnStart;
var m: TScriptMsg;
begin
  m := NewMessage('EngineData');
  Write(IntToHex(m.id, 3) + ' ' + IntToStr(m.dlc));
end;
// expect warning: [Warning] (7:19): message 'EngineData' is in both 'signals.dbc' and 'other.dbc': the first is used
// expect: 100 8
