// Names that are not literals are looked up when the call runs: an unknown
// one, a frame no database knows and a name of another message are runtime
// errors naming what is wrong; the measurement goes on with the next frame.
// frame: 100 8 10 27 EC 64 00 00 C0 3F
// frame: 7FF 1 00
// frame: 100 8 10 27 EC 64 00 00 C0 3F
var calls: Integer;

procedure OnMessage(msg: TScriptMsg);
var name: string;
begin
  Inc(calls);
  name := 'Missing';
  if calls = 3 then name := 'GearCommand.Gear';
  try
    Write(FloatToStr(GetSignal(msg, name)));
  except
    on E: Exception do Write(E.Message);
  end;
  Write('[' + MessageName(msg) + ']');
  if calls = 3 then
    Write(FloatToStr(GetSignal(msg, 'Load')) + ' ' + FloatToStr(GetSignalRaw(msg, name)));
end;
// expect: GetSignal: unknown signal 'Missing' in message 'EngineData'
// expect: [EngineData]
// expect: GetSignal: no database knows the frame 7FF
// expect: []
// expect: GetSignal: the frame is message 'EngineData', not 'GearCommand'
// expect: [EngineData]
// expect: Runtime error: GetSignalRaw: the frame is message 'EngineData', not 'GearCommand' (in 'runtimenames.pas' at 22:65)
