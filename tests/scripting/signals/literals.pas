// Names written as literals are checked when the script compiles: in a
// message's event against that message, qualified names against theirs,
// others against every message; an event for an unknown message is a warning.
procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  Write(FloatToStr(GetSignal(msg, 'EngSpeed')));
end;

procedure OnMessage_Nothing(msg: TScriptMsg);
begin
end;

procedure OnStart;
var m: TScriptMsg;
begin
  m := NewMessage('EngineDta');
  SetSignal(m, 'GearCommand.Speed', 1);
  Write(FloatToStr(GetSignal(m, 'Nowhere.Gear')));
  Write(BoolToStr(HasSignal(m, 'Velocity'), True));
end;
// expect error: [Error] (6:35): unknown signal 'EngSpeed' in message 'EngineData'
// expect warning: [Warning] (9:11): unknown message 'Nothing' for 'OnMessage_Nothing'
// expect error: [Error] (16:19): unknown message 'EngineDta'
// expect error: [Error] (17:16): unknown signal 'Speed' in message 'GearCommand'
// expect error: [Error] (18:33): unknown message 'Nowhere'
// expect error: [Error] (19:32): unknown signal 'Velocity'
