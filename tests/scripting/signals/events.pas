// A message's own event runs before the general OnMessage; frames of other
// messages reach only OnMessage; a J1939 id matches its message exactly here.
// frame: 100 8 10 27 EC 64 00 00 C0 3F
// frame: 200 2 01 03
// frame: 0CF004FEx 8 00 00 96 00 00 00 00 00
procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  Write('EngineData event, speed ' + FloatToStr(GetSignal(msg, 'EngineSpeed')));
end;

procedure OnMessage_EEC1(msg: TScriptMsg);
begin
  Write('EEC1 event, torque ' + FloatToStr(GetSignal(msg, 'Torque')));
end;

procedure OnMessage(msg: TScriptMsg);
begin
  Write('general ' + IntToHex(msg.id, 3));
end;
// expect: EngineData event, speed 2500
// expect: general 100
// expect: general 200
// expect: EEC1 event, torque 25
// expect: general CF004FE
